// Writes that the text boxes leave out because they would change nothing: the same text again
// still does everything a new text does when there is something to change, and the same
// colour again changes no palette. In a shown window a write reaches its widget at once, and
// one of what the widget shows already paints nothing.

#include <gtest/gtest.h>

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <string>

#include "tests/support/qt_wait.h"
#include "tests/ui/paint_probe.h"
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

// A window on the screen: a write reaches its widget at once, and one that would change
// nothing is left out, so that the widget is not painted again for it.
class ShownWindowWritesTest : public testing::WindowTest {
protected:
    void SetUp() override {
        window.txtValue(2).SetText("21.5");
        window.txtState().SetText(" 01 03 0A 00 D7");
        window.SetPictureShowVisible(true);  // the value boxes' panel, shown while polling
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        bool active = false;
        testing::ShotOfActive(window, active);
        ASSERT_TRUE(active);
        // A box with the focus is one the operator may be typing into.
        ASSERT_FALSE(value->hasFocus());
        ASSERT_FALSE(state->hasFocus());
    }

    bool PaintedUpToHere() { return testing::PaintedUpTo(Find<QLabel>("lblCounter")); }

    QLineEdit* value = Find<QLineEdit>("txtValue(2)");
    QPlainTextEdit* state = Find<QPlainTextEdit>("txtState");
};

TEST_F(ShownWindowWritesTest, WriteReachesItsWidgetAtOnce) {
    window.txtValue(2).SetText("22.0");
    window.txtValue(2).SetForeColor(kRed);
    window.txtState().SetText("");
    EXPECT_EQ(value->text(), QStringLiteral("22.0"));
    EXPECT_EQ(value->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(state->toPlainText(), QString());
    EXPECT_EQ(window.txtValue(2).Text(), "22.0");
    EXPECT_EQ(window.txtValue(2).ForeColor(), kRed);
}

// A poll's writes of what the boxes show already: no palette, no document and no paint.
TEST_F(ShownWindowWritesTest, WritesOfWhatIsShownChangeAndPaintNothing) {
    ASSERT_TRUE(PaintedUpToHere());
    PaletteChanges colours(value);
    testing::PaintCounter valuePaints(value);
    testing::PaintCounter statePaints(state->viewport());
    int documentChanges = 0;
    QObject::connect(state->document(), &QTextDocument::contentsChange,
                     [&](int, int, int) { ++documentChanges; });
    window.txtValue(2).SetText("21.5");
    window.txtValue(2).SetForeColor(kBlack);
    window.txtState().SetText(" 01 03 0A 00 D7");
    ASSERT_TRUE(PaintedUpToHere());
    EXPECT_EQ(colours.count, 0);
    EXPECT_EQ(documentChanges, 0);
    EXPECT_EQ(valuePaints.paints(), 0);
    EXPECT_EQ(statePaints.paints(), 0);

    // The same boxes given something new are painted, and a new text is one change of the
    // document.
    window.txtValue(2).SetText("21.6");
    window.txtState().SetText(" 01 03 0A 00 D8");
    ASSERT_TRUE(PaintedUpToHere());
    EXPECT_EQ(documentChanges, 1);
    EXPECT_GT(valuePaints.paints(), 0);
    EXPECT_GT(statePaints.paints(), 0);
    EXPECT_EQ(state->toPlainText(), QStringLiteral(" 01 03 0A 00 D8"));
}

}  // namespace
}  // namespace kt7604
