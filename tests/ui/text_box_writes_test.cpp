// Writes that the text boxes leave out because they would change nothing: the same text again
// still does everything a new text does when there is something to change, and the same
// colour again changes no palette. In a shown window a box's widget takes the frame's writes
// when the frame ends, and only those that change what it shows.

#include <gtest/gtest.h>

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <chrono>
#include <functional>
#include <string>

#include "ui/repaint_batch.h"

#include "tests/ui/window_fixture.h"

namespace kt7604 {
namespace {

class TextBoxWritesTest : public testing::WindowTest {
protected:
    QLineEdit* edit = Find<QLineEdit>("txtCommand");
    TextBox& box = window.txtCommand();

    void SetUp() override { box.SetText("01 03 00 00 00 05"); }
};

struct OperatorCase {
    const char* name;
    std::function<void(QLineEdit*)> act;
};

void PrintTo(const OperatorCase& c, std::ostream* os) {
    *os << c.name;
}

class SameTextTest : public TextBoxWritesTest,
                     public ::testing::WithParamInterface<OperatorCase> {};

// The operator left the box as the case says; writing the text it shows must still put the
// cursor at the end, with no selection and no history to undo.
TEST_P(SameTextTest, StillResetsCursorSelectionAndHistory) {
    GetParam().act(edit);
    const std::string shown = box.Text();
    box.SetText(shown);
    EXPECT_EQ(box.Text(), shown);
    EXPECT_EQ(edit->cursorPosition(), edit->text().size());
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_FALSE(edit->isUndoAvailable());
    EXPECT_FALSE(edit->isRedoAvailable());
    EXPECT_FALSE(edit->isModified());
}

const OperatorCase kOperatorCases[] = {
    {"CursorMoved", [](QLineEdit* e) { e->setCursorPosition(2); }},
    {"TextSelected", [](QLineEdit* e) { e->setSelection(3, 4); }},
    {"TypedAndUndone",
     [](QLineEdit* e) {
         QTest::keyClicks(e, "7");
         e->undo();
     }},
    {"TypedAndTypedBack",
     [](QLineEdit* e) {
         QTest::keyClick(e, Qt::Key_Backspace);
         QTest::keyClicks(e, "5");
     }},
};

INSTANTIATE_TEST_SUITE_P(Operator, SameTextTest, ::testing::ValuesIn(kOperatorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBoxWritesTest, NewTextReplacesTheShownOne) {
    box.SetText("01 03 00 00 00 05");
    box.SetText("01 03 00 00 00 06");
    EXPECT_EQ(edit->text(), QStringLiteral("01 03 00 00 00 06"));
    box.SetText("");
    EXPECT_EQ(edit->text(), QString());
}

// Counts the palette changes a widget goes through.
class PaletteChanges : public QObject {
public:
    explicit PaletteChanges(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            ++count;
        }
        return false;
    }
};

TEST_F(TextBoxWritesTest, SameColourAgainChangesNoPalette) {
    for (const char* name : {"txtValue(3)", "txtState"}) {
        SCOPED_TRACE(name);
        QWidget* widget = Find(name);
        TextBox& target = std::string(name) == "txtState" ? window.txtState() : window.txtValue(3);
        PaletteChanges changes(widget);
        target.SetForeColor(kBlack);
        EXPECT_EQ(changes.count, 0);
        target.SetForeColor(kRed);
        target.SetForeColor(kRed);
        EXPECT_EQ(changes.count, 1);
        target.SetForeColor(kBlack);
        EXPECT_EQ(changes.count, 2);
        EXPECT_EQ(target.ForeColor(), kBlack);
        for (QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(widget->palette().color(group, QPalette::Text), QColor(Qt::black));
        }
    }
}

// A colour that only one state of the box has is set for every state.
TEST_F(TextBoxWritesTest, ColourOfOneStateOnlyIsSetForAll) {
    QWidget* widget = Find("txtValue(1)");
    QPalette partly = widget->palette();
    partly.setColor(QPalette::Disabled, QPalette::Text, Qt::gray);
    widget->setPalette(partly);
    window.txtValue(1).SetForeColor(kBlack);
    EXPECT_EQ(widget->palette().color(QPalette::Disabled, QPalette::Text), QColor(Qt::black));
}

// A new text in the multi-line box leaves it as Qt's own setPlainText leaves a box that the
// operator had typed into, selected in and scrolled: compared with such a box beside it.
TEST_F(TextBoxWritesTest, MultiLineTextIsReplacedAsSetPlainTextWould) {
    auto* area = Find<QPlainTextEdit>("txtState");
    QPlainTextEdit peer;
    peer.resize(area->size());
    const QString longText = QString(QStringLiteral(" 01 03 0A 00 00")).repeated(40);
    for (QPlainTextEdit* edit : {area, &peer}) {
        edit->setPlainText(longText);
        QTest::keyClicks(edit, "typed");
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(3);
        cursor.setPosition(9, QTextCursor::KeepAnchor);
        edit->setTextCursor(cursor);
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
    }
    for (const QString& next : {QStringLiteral(" 02 03 0A 01 F4"), QString(), longText}) {
        SCOPED_TRACE(next.toStdString());
        window.txtState().SetText(next.toStdString());
        peer.setPlainText(next);
        EXPECT_EQ(area->toPlainText(), peer.toPlainText());
        EXPECT_EQ(area->textCursor().position(), peer.textCursor().position());
        EXPECT_EQ(area->textCursor().hasSelection(), peer.textCursor().hasSelection());
        EXPECT_EQ(area->document()->isUndoAvailable(), peer.document()->isUndoAvailable());
        EXPECT_EQ(area->document()->isModified(), peer.document()->isModified());
        EXPECT_EQ(area->verticalScrollBar()->value(), peer.verticalScrollBar()->value());
        EXPECT_EQ(area->document()->blockCount(), peer.document()->blockCount());
    }
}

// A window on the screen: its boxes hold the handlers' writes until the frame ends.
class HeldWritesTest : public testing::WindowTest {
protected:
    void SetUp() override {
        window.txtValue(2).SetText("21.5");
        window.txtState().SetText(" 01 03 0A 00 D7");
        window.SetPictureShowVisible(true);  // the value boxes' panel, shown while polling
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.Repaints().SetFrame(std::chrono::hours(1));  // only EndFrame ends it
        // A box with the focus takes its writes at once.
        ASSERT_FALSE(value->hasFocus());
        ASSERT_FALSE(state->hasFocus());
    }

    QLineEdit* value = Find<QLineEdit>("txtValue(2)");
    QPlainTextEdit* state = Find<QPlainTextEdit>("txtState");
};

// The control reads each write back at once; the widget shows the last one when the frame ends.
TEST_F(HeldWritesTest, ControlReadsTheWriteAtOnceAndTheWidgetShowsItAtTheFrameEnd) {
    window.txtValue(2).SetText("22.0");
    window.txtValue(2).SetForeColor(kRed);
    window.txtState().SetText("");
    EXPECT_EQ(window.txtValue(2).Text(), "22.0");
    EXPECT_EQ(window.txtValue(2).ForeColor(), kRed);
    EXPECT_EQ(window.txtState().Text(), "");
    EXPECT_TRUE(window.Repaints().FramePending());
    EXPECT_EQ(value->text(), QStringLiteral("21.5"));
    EXPECT_EQ(state->toPlainText(), QStringLiteral(" 01 03 0A 00 D7"));

    window.Repaints().EndFrame();
    EXPECT_FALSE(window.Repaints().FramePending());
    EXPECT_EQ(value->text(), QStringLiteral("22.0"));
    EXPECT_EQ(value->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(state->toPlainText(), QString());
}

// A poll's red turn and black turn of an unchanged box, and the received text emptied and
// written again, leave the widgets untouched.
TEST_F(HeldWritesTest, WritesThatEndTheFrameAsItBeganChangeNoWidget) {
    PaletteChanges colours(value);
    int documentChanges = 0;
    QObject::connect(state->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++documentChanges; });
    window.txtState().SetText("");
    window.txtValue(2).SetForeColor(kRed);
    window.txtValue(2).SetText("21.5");
    window.txtState().SetText(" 01 03 0A 00 D7");
    window.txtValue(2).SetForeColor(kBlack);
    window.Repaints().EndFrame();
    EXPECT_EQ(colours.count, 0);
    EXPECT_EQ(documentChanges, 0);

    window.txtState().SetText("");
    window.txtState().SetText(" 01 03 0A 00 D8");
    window.Repaints().EndFrame();
    EXPECT_EQ(documentChanges, 1);  // one change for the two writes
    EXPECT_EQ(state->toPlainText(), QStringLiteral(" 01 03 0A 00 D8"));
}

// The operator's keys reach a box after the writes held for it, never before them.
TEST_F(HeldWritesTest, KeysTypedIntoABoxWithAHeldWriteFollowTheWrite) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.txtValue(2).SetText("23");
    ASSERT_TRUE(window.Repaints().FramePending());
    value->setFocus();
    QTest::keyClicks(value, "4");
    EXPECT_EQ(value->text(), QStringLiteral("234"));
    EXPECT_EQ(window.txtValue(2).Text(), "234");
    // With the focus, a write goes to the box at once.
    window.txtValue(2).SetText("5");
    EXPECT_EQ(value->text(), QStringLiteral("5"));
}

}  // namespace
}  // namespace kt7604
