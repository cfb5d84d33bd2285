// Writes that the text boxes leave out because they would change nothing: the same text again
// still does everything a new text does when there is something to change, and the same
// colour again changes no palette.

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

}  // namespace
}  // namespace kt7604
