#pragma once
// The window as the start-up leaves it (port open, station "1", threshold 11), with what a
// refused operation must leave alone gathered into one comparable snapshot.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/form_fixture.h"

namespace kt7604::testing {

// Everything a refused request must not change.
struct Untouched {
    std::int16_t pendingOp;
    std::int16_t expectedReplyLength;
    std::int16_t threshold;
    std::int16_t paramRow;
    std::string commandText;
    std::string txtCommand;
    std::string txtState;
    std::size_t lampsShown;
    std::size_t framesSent;
    std::vector<Rgb> valueColors;
    friend bool operator==(const Untouched&, const Untouched&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Untouched& u) {
        return os << "pendingOp " << u.pendingOp << ", expected " << u.expectedReplyLength
                  << ", threshold " << u.threshold << ", paramRow " << u.paramRow
                  << ", commandText '" << u.commandText << "', txtCommand '" << u.txtCommand
                  << "', txtState '" << u.txtState << "', lamps " << u.lampsShown << ", frames "
                  << u.framesSent;
    }
};

class OperationFixture : public FormFixture {
protected:
    void SetUp() override {
        OpenPort();
        window.stationID.text = "1";  // the start-up's station address
    }

    // A request and a reply from before the operation under test, so that "unchanged" is
    // visible: txtCommand, commandText and txtState hold something, pendingOp is 2.
    void EarlierRequest() {
        window.command.text = "01 03 00 05 00 01 94 0B ";
        state.commandText = window.command.text;
        window.state.text = " 01 03 02 27 10 00 00";
        state.pendingOp = kAwaitParameter;
        state.expectedReplyLength = 7;
        state.paramRow = 4;
        ASSERT_TRUE(port.SetRThreshold(7));
        window.lampHistory.clear();
        port.log.clear();
    }

    Untouched Snapshot() const {
        std::vector<Rgb> colors;
        for (const auto& box : window.value) {
            colors.push_back(box.color);
        }
        return {state.pendingOp,   state.expectedReplyLength,
                port.RThreshold(), state.paramRow,
                state.commandText, window.command.text,
                window.state.text, window.lampHistory.size(),
                port.sent.size(),  colors};
    }

    // The operation refused with exactly this one plain message (no icon, the application's
    // title) and changed nothing beyond `expected`, nor touched the port.
    void ExpectRefusedWith(const std::string& message, const Untouched& expected) const {
        ASSERT_EQ(window.MessageTexts(), std::vector<std::string>{message});
        EXPECT_EQ(window.messages[0].icon, MsgIcon::None);
        EXPECT_EQ(window.messages[0].title, "");
        EXPECT_EQ(Snapshot(), expected);
        EXPECT_TRUE(port.log.empty());
    }

    // The one frame sent so far, as "01 03 ..."; empty when none or more were sent.
    std::string OnlyFrame() const { return port.sent.size() == 1 ? Hex(port.sent[0]) : ""; }
};

// A readable test-name suffix from a row name: letters and digits kept, anything else "_".
inline std::string RowName(std::string name) {
    for (char& c : name) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!plain) {
            c = '_';
        }
    }
    return name;
}

}  // namespace kt7604::testing
