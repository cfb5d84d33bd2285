/*
 * Gives the plain window the default texts from ui/window_texts.h and copies out the texts of the
 * message boxes recorded so far.
 */
#include "tests/support/plain_window.h"

#include "ui/window_texts.h"

namespace kt7604::testing {

PlainWindow::PlainWindow()
    : stationID(texts::kStationID),
      funID(texts::kFunID),
      startID(texts::kStartID),
      dataLength(texts::kDataLength),
      timerSet(texts::kTimerSet),
      counter(texts::kCounter),
      errCounter(texts::kCounter) {
    for (PlainTextBox& box : value) {
        // Direct assignment bypasses SetText, so writes is still 0 when a test begins.
        box.text = texts::kValue;
    }
    for (std::size_t i = 0; i < setValue.size(); ++i) {
        setValue[i].text = texts::kSetValue[i];
    }
    for (std::size_t i = 0; i < setID.size(); ++i) {
        setID[i].text = texts::kSetID[i];
    }
    combo1.entries.assign(texts::kCombo1Entries.begin(), texts::kCombo1Entries.end());
    // Set without SetListIndex: index stays -1, so a text is shown with no entry selected.
    combo1.text = texts::kCombo1Text;
    combo2.entries.assign(texts::kCombo2Entries.begin(), texts::kCombo2Entries.end());
    combo2.text = texts::kCombo2Text;
}

std::vector<std::string> PlainWindow::MessageTexts() const {
    std::vector<std::string> textsShown;
    for (const Message& m : messages) {
        textsShown.push_back(m.text);
    }
    return textsShown;
}

}  // namespace kt7604::testing
