// The WindowControls view over the widgets: each accessor reaches its own widget, texts and
// colours go both ways, lists raise Click as the handlers rely on, Timer2 ticks as set, and
// every event comes out as its signal.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/qt_wait.h"
#include "tests/ui/window_fixture.h"

namespace kt7604 {
namespace {

// Drives a real frmMain from both ends: some tests write through the WindowControls accessors and
// inspect the widgets behind them, others send keys and clicks to the widgets and watch the
// accessors or the signals. Boxes() pairs control names with accessor results, so that the loops
// can write to all the boxes before they compare any. ListTest and Timer2Test connect their
// counters in SetUp, before the test body acts, because the events they count may be raised inside
// the very call under test. Each test has a window of its own, so no selection, text or timer
// setting carries over.
class WindowControlsTest : public testing::WindowTest {
protected:
    // The reference points into the window of the running test, so a case must not outlive the
    // fixture.
    struct BoxCase {
        std::string name;
        TextBox& box;
    };
    // The names double as the object names that WidgetText and Find look up, so a typing error
    // here makes Find throw instead of skipping the box.
    std::vector<BoxCase> Boxes() {
        std::vector<BoxCase> boxes = {
            {"txtStationID", window.txtStationID()}, {"txtFunID", window.txtFunID()},
            {"txtStartID", window.txtStartID()},     {"txtDataLength", window.txtDataLength()},
            {"txtTimerSet", window.txtTimerSet()},   {"txtCommand", window.txtCommand()},
            {"txtState", window.txtState()},
        };
        // The accessors throw past the end of their array, so a constant larger than the array
        // would fail each test that calls Boxes().
        for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
            boxes.push_back({"txtValue(" + std::to_string(k) + ")", window.txtValue(k)});
        }
        for (int i = 0; i < WindowControls::kParameterRows; ++i) {
            boxes.push_back({"txtsetValue(" + std::to_string(i) + ")", window.txtsetValue(i)});
        }
        boxes.push_back({"txtSetID(0)", window.txtSetID(0)});
        boxes.push_back({"txtSetID(1)", window.txtSetID(1)});
        return boxes;
    }

    // Reads the widget itself and not the accessor, so that a Text() which only remembered the
    // last written string would not pass.
    QString WidgetText(const std::string& name) {
        QWidget* w = Find(QString::fromStdString(name));
        if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
            return area->toPlainText();
        }
        // Every name passed in, apart from the multi-line box handled above, must belong to a
        // QLineEdit: the cast gives null for another class.
        return qobject_cast<QLineEdit*>(w)->text();
    }
};

TEST_F(WindowControlsTest, EachTextBoxWritesAndReadsItsOwnWidget) {
    const std::vector<BoxCase> boxes = Boxes();
    // All the writes come before the first read. If two accessors led to one widget, the later
    // text would have replaced the earlier one by then; reading straight after each write would
    // not show it.
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // The index makes each text different, and the character outside ASCII takes the text
        // through the UTF-8 conversion in both directions. Box 3 gets "值3 01 03 FF".
        boxes[i].box.SetText("值" + std::to_string(i) + " 01 03 FF");
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i].name);
        const std::string expected = "值" + std::to_string(i) + " 01 03 FF";
        EXPECT_EQ(WidgetText(boxes[i].name), QString::fromStdString(expected));
        EXPECT_EQ(boxes[i].box.Text(), expected);
    }
}

TEST_F(WindowControlsTest, TextTypedByTheOperatorIsReadBack) {
    auto* edit = Find<QLineEdit>("txtStationID");
    // The box starts with a default text; with all of it selected, the first key replaces it
    // instead of adding to it.
    edit->selectAll();
    QTest::keyClicks(edit, "12.5");
    EXPECT_EQ(window.txtStationID().Text(), "12.5");
}

TEST_F(WindowControlsTest, EachTextBoxKeepsItsOwnColour) {
    const std::vector<BoxCase> boxes = Boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        // Neighbours in the list get different colours, red for even places and blue for odd ones,
        // so a colour that landed on the next box would be noticed.
        boxes[i].box.SetForeColor(i % 2 == 0 ? kRed : Rgb{0, 128, 255});
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(boxes[i].name);
        const Rgb expected = i % 2 == 0 ? kRed : Rgb{0, 128, 255};
        EXPECT_EQ(boxes[i].box.ForeColor(), expected);
        const QWidget* w = Find(QString::fromStdString(boxes[i].name));
        EXPECT_EQ(w->palette().color(QPalette::Text), QColor(expected.r, expected.g, expected.b));
    }
    // This box is at place 7 + 1 = 8 of the list and so is red by now: black has to be set over
    // another colour, not just left as the default.
    window.txtValue(1).SetForeColor(kBlack);
    EXPECT_EQ(window.txtValue(1).ForeColor(), kBlack);
    EXPECT_EQ(Find("txtValue(1)")->palette().color(QPalette::Text), QColor(Qt::black));
}

TEST_F(WindowControlsTest, MultiLineReceivedTextSurvivesWhole) {
    // There is no break in these 3000 characters, so any wrapping the box does on the screen must
    // not come back as line breaks.
    const std::string text(3000, 'A');
    window.txtState().SetText(text);
    EXPECT_EQ(window.txtState().Text(), text);
    window.txtState().SetText("");
    EXPECT_EQ(window.txtState().Text(), "");
}

TEST_F(WindowControlsTest, LabelCaptionsAreShownAsPlainText) {
    window.lblCounter().SetCaption("65536");
    // QLabel would by default take this for rich text. Its text() returns the tags either way, so
    // only the textFormat check below tells that they are drawn as written.
    window.lblErrCounter().SetCaption("<b>2147483647</b>");
    EXPECT_EQ(Find<QLabel>("lblCounter")->text(), QStringLiteral("65536"));
    EXPECT_EQ(window.lblCounter().Caption(), "65536");
    EXPECT_EQ(window.lblErrCounter().Caption(), "<b>2147483647</b>");
    EXPECT_EQ(Find<QLabel>("lblErrCounter")->textFormat(), Qt::PlainText);
}

TEST_F(WindowControlsTest, ArrayAccessorsRefuseIndexesOutsideTheArray) {
    // 5, 8 and 2 are the first indexes past the end of their arrays.
    EXPECT_THROW(window.txtValue(5), std::out_of_range);
    EXPECT_THROW(window.txtValue(-1), std::out_of_range);
    EXPECT_THROW(window.txtsetValue(8), std::out_of_range);
    EXPECT_THROW(window.txtSetID(2), std::out_of_range);
}

class ListTest : public testing::WindowTest {
protected:
    QComboBox* combo1 = Find<QComboBox>("Combo1");
    QComboBox* combo2 = Find<QComboBox>("Combo2");
    int clicks = 0;
    // What ListIndex() returned while each Click was being handled, in order; it shows that the
    // selection was made before the event was raised.
    std::vector<int> indexSeenByClick;

    void SetUp() override {
        // Sender and receiver live in one thread, so the connection is direct and the lambda runs
        // before SetListIndex returns.
        QObject::connect(&window, &frmMain::Combo1Click, &window, [this] {
            ++clicks;
            indexSeenByClick.push_back(window.Combo1().ListIndex());
        });
    }
};

TEST_F(ListTest, SetListIndexRaisesClickNestedWithTheEntrySelected) {
    // Indexes count from 0 and ports from 1, so index 3 is COM4.
    window.Combo1().SetListIndex(3);
    // The handler ran inside the call, and saw the new selection.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(indexSeenByClick, std::vector<int>{3});
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM4"));
    EXPECT_EQ(window.Combo1().ListIndex(), 3);

    // QComboBox reports currentIndexChanged only for a real change, so the repeated 11 shows that
    // Click does not depend on that signal alone.
    window.Combo1().SetListIndex(11);
    window.Combo1().SetListIndex(11);  // the same entry again raises Click again
    EXPECT_EQ(indexSeenByClick, (std::vector<int>{3, 11, 11}));
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM12"));
}

TEST_F(ListTest, SetListIndexOutsideTheEntriesChangesNothing) {
    window.Combo1().SetListIndex(2);
    // The entries are 0 to 15, so 16 is the first index above them; -2 is the first below -1,
    // which is a valid call that deselects.
    window.Combo1().SetListIndex(16);
    window.Combo1().SetListIndex(-2);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(window.Combo1().ListIndex(), 2);
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM3"));
}

TEST_F(ListTest, SetListIndexMinusOneDeselectsAndKeepsTheText) {
    window.Combo1().SetListIndex(5);
    // A QComboBox set to -1 empties its edit field by itself, so the kept COM6 is something the
    // list has to see to.
    window.Combo1().SetListIndex(-1);
    EXPECT_EQ(window.Combo1().ListIndex(), -1);
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM6"));
    EXPECT_EQ(indexSeenByClick, (std::vector<int>{5, -1}));
}

TEST_F(ListTest, BaudListSelectsWithoutRaisingThePortListsClick) {
    window.Combo2().SetListIndex(1);
    EXPECT_EQ(window.Combo2().ListIndex(), 1);
    EXPECT_EQ(combo2->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(window.Combo1().ListIndex(), -1);
}

TEST_F(ListTest, OperatorsPickRaisesClick) {
    window.Combo1().SetListIndex(0);
    QTest::keyClick(combo1, Qt::Key_Down);  // the next entry, as from the drop-down
    EXPECT_EQ(indexSeenByClick, (std::vector<int>{0, 1}));
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM2"));
}

TEST_F(ListTest, TypingDeselectsAndKeepsWhatWasTyped) {
    window.Combo1().SetListIndex(2);
    QLineEdit* edit = combo1->lineEdit();
    // The key must go in after "COM3" to give "COM31".
    edit->setCursorPosition(edit->text().size());
    QTest::keyClicks(edit, "1");
    EXPECT_EQ(window.Combo1().ListIndex(), -1);
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM31"));
    EXPECT_EQ(clicks, 1);  // only the SetListIndex

    // A second key arrives when nothing is selected any more, and must not bring back an entry's
    // text.
    QTest::keyClicks(edit, "2");
    EXPECT_EQ(combo1->currentText(), QStringLiteral("COM312"));
}

TEST_F(ListTest, TypingAnEntrysTextSelectsNothing) {
    for (QComboBox* combo : {combo1, combo2}) {
        SCOPED_TRACE(combo->objectName().toStdString());
        QLineEdit* edit = combo->lineEdit();
        edit->selectAll();
        // Both texts match an entry exactly. On Return an editable QComboBox may look its text up
        // and select the match, or insert it as a new entry; neither may happen here.
        QTest::keyClicks(edit, combo == combo1 ? "COM7" : "9600");
        QTest::keyClick(edit, Qt::Key_Return);
        emit edit->editingFinished();  // as when the focus leaves the field
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->count(), combo == combo1 ? 16 : 4);  // nothing added either
    }
    EXPECT_EQ(window.Combo1().ListIndex(), -1);
    EXPECT_EQ(window.Combo2().ListIndex(), -1);
    EXPECT_EQ(clicks, 0);
}

class Timer2Test : public testing::WindowTest {
protected:
    QTimer* timer = window.findChild<QTimer*>(QStringLiteral("Timer2"));
    int ticks = 0;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer unchecked.
        ASSERT_NE(timer, nullptr);
        QObject::connect(&window, &frmMain::Timer2Tick, &window, [this] { ++ticks; });
    }
};

TEST_F(Timer2Test, TicksWhileEnabledWithAnInterval) {
    EXPECT_TRUE(window.Timer2().Enabled());  // enabled from the start, silent at interval 0
    // A running QTimer with interval 0 would fire on every pass of the event loop, which is why
    // enabled and active are checked as two separate things.
    window.Timer2().SetInterval(5);
    EXPECT_EQ(window.Timer2().Interval(), 5);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 5);
    // Three ticks and not one, so a timer that fires a single time does not pass.
    EXPECT_TRUE(testing::WaitUntil([this] { return ticks >= 3; }));
}

TEST_F(Timer2Test, DisabledOrZeroIntervalRaisesNoTicks) {
    window.Timer2().SetInterval(5);
    window.Timer2().SetEnabled(false);
    EXPECT_FALSE(window.Timer2().Enabled());
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(window.Timer2().Interval(), 5);

    // Enabling starts the timer again with the interval of 5 it kept while disabled.
    window.Timer2().SetEnabled(true);
    EXPECT_TRUE(timer->isActive());
    window.Timer2().SetInterval(0);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(window.Timer2().Enabled());

    // Nothing ticks once stopped: a fresh timer of the test, started after, fires first.
    bool later = false;
    // 20 ms is four intervals of 5 ms, time enough for a timer still running to tick.
    QTimer::singleShot(20, &window, [&later] { later = true; });
    EXPECT_TRUE(testing::WaitUntil([&later] { return later; }));
    EXPECT_EQ(ticks, 0);
}

struct ButtonCase {
    const char* name;
    void (frmMain::*signal)();
};

TEST_F(WindowControlsTest, EachButtonRaisesItsOwnEvent) {
    const ButtonCase cases[] = {
        {"comDoOnce", &frmMain::comDoOnceClick},     {"cmdOneM", &frmMain::cmdOneMClick},
        {"cmdStopOnce", &frmMain::cmdStopOnceClick}, {"Command1", &frmMain::Command1Click},
        {"cmdReadAdd", &frmMain::cmdReadAddClick},   {"cmdChangeID", &frmMain::cmdChangeIDClick},
        {"cmdCom", &frmMain::cmdComClick},
    };
    // QSignalSpy is a QObject and can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // All the spies listen before the first click, so a button that raises another one's signal is
    // caught too.
    for (const ButtonCase& c : cases) {
        spies.push_back(std::make_unique<QSignalSpy>(&window, c.signal));
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        QTest::mouseClick(Find<QPushButton>(cases[i].name), Qt::LeftButton);
        for (std::size_t j = 0; j < spies.size(); ++j) {
            // After click i the spies 0 to i have counted one and the later ones none: with i = 2
            // the counts are 1, 1, 1, 0, 0, 0, 0.
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << cases[j].name;
        }
    }
}

TEST_F(WindowControlsTest, ParameterButtonsPassTheirRow) {
    QSignalSpy reads(&window, &frmMain::cmdREADClick);
    QSignalSpy writes(&window, &frmMain::cmdSetClick);
    // The rows are out of order and include the first and the last, so a handler that counted
    // clicks instead of passing its row would fail.
    for (int i : {5, 0, 7}) {
        QTest::mouseClick(Find<QPushButton>(QStringLiteral("cmdREAD(%1)").arg(i)), Qt::LeftButton);
    }
    QTest::mouseClick(Find<QPushButton>("cmdSet(3)"), Qt::LeftButton);
    // The count is asserted because the at() calls below need that many recorded signals.
    ASSERT_EQ(reads.count(), 3);
    EXPECT_EQ(reads.at(0).at(0).toInt(), 5);
    EXPECT_EQ(reads.at(1).at(0).toInt(), 0);
    EXPECT_EQ(reads.at(2).at(0).toInt(), 7);
    ASSERT_EQ(writes.count(), 1);
    EXPECT_EQ(writes.at(0).at(0).toInt(), 3);
}

TEST_F(WindowControlsTest, LoadRaisesFormLoadOnce) {
    QSignalSpy load(&window, &frmMain::FormLoad);
    window.Load();
    EXPECT_EQ(load.count(), 1);
}

TEST_F(WindowControlsTest, ScreenshotIsAPngOfTheWindowsSizeAndAnUnwritablePathFails) {
    // The process id keeps test runs at the same time from writing to one file.
    const QString path = QDir::temp().filePath(
        QStringLiteral("kt7604_ui_shot_%1.png").arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(window.SaveScreenshot(path));
    QImage shot(path);
    // Removed before the assertions, so that a failing one leaves no file behind; the picture is
    // already in memory.
    QFile::remove(path);
    ASSERT_FALSE(shot.isNull());
    // The picture is measured in device pixels: at a ratio of 2, a window of 800 by 600 gives 1600
    // by 1200.
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio());
    EXPECT_FALSE(window.SaveScreenshot(QStringLiteral("/nonexistent-dir/shot.png")));
}

}  // namespace
}  // namespace kt7604
