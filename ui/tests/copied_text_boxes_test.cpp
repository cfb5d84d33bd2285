// CopiedTextBoxes against boxes that paint themselves. Twin windows, one whose boxes are
// watched, show the same pixels in every look of a box and after what lies beneath changed;
// a look painted once is copied from then on, except while the box shows something its look
// does not hold (cursor, selection, drop cursor, scrolled text, placeholder, hidden echo,
// buttons of actions).

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QIcon>
#include <QMimeData>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/qt_wait.h"
#include "ui/copied_text_boxes.h"
#include "ui/tests/twin_windows.h"

namespace kt7604 {
namespace {

using testing::LookCase;
using testing::SetTextColor;
using testing::SetWindowColor;
using testing::Twin;

class TextBoxCopiesTest : public ::testing::Test {
protected:
    // Declared first, so that the copies outlive the boxes they watch.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    CopiedTextBoxes* copies = new CopiedTextBoxes(owner.get());
    testing::SteadyCursor steady;
    Twin copied{nullptr, copies};
    Twin painted;

    void SetUp() override { ASSERT_TRUE(testing::ShowTwins(copied, painted)); }

    void ExpectAlikeAfter(const std::function<void(Twin&)>& change) {
        EXPECT_EQ(testing::DifferencesAfter(copied, painted, change), "");
    }
    static void Repaint(Twin& t) {
        t.framed->update();
        t.filled->update();
    }
};

void BothBoxes(Twin& t, const std::function<void(QLineEdit*)>& change) {
    change(t.framed);
    change(t.filled);
}

class BoxLookTest : public TextBoxCopiesTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(BoxLookTest, ShowsWhatTheBoxPaints) {
    ExpectAlikeAfter(GetParam().change);
    // And again, where the look has a copy now.
    ExpectAlikeAfter(Repaint);
}

const LookCase kLooks[] = {
    {"NewText", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setText("1019"); }); }},
    {"RedText", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { SetTextColor(b, Qt::red); }); }},
    {"AlignedRight",
     [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setAlignment(Qt::AlignRight); }); }},
    {"AlignedLeft",
     [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setAlignment(Qt::AlignLeft); }); }},
    {"TextMargins",
     [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setTextMargins(12, 3, 0, 0); }); }},
    {"CursorMoved",
     [](Twin& t) {
         BothBoxes(t, [](QLineEdit* b) {
             b->setCursorPosition(1);
             b->update();
         });
     }},
    {"Disabled", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setEnabled(false); }); }},
    {"ReadOnly", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setReadOnly(true); }); }},
    {"Frameless", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->setFrame(false); }); }},
    {"RightToLeft", [](Twin& t) { t.window.setLayoutDirection(Qt::RightToLeft); }},
    {"Emptied", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->clear(); }); }},
    {"PartialRepaint",
     [](Twin& t) {
         t.framed->update(QRect(60, 10, 30, 30));
         t.filled->update(QRect(0, 0, 20, 12));
     }},
    {"GroundBeneathChanged", [](Twin& t) { SetWindowColor(t.ground, QColor(90, 140, 200)); }},
    {"FrameColourChanged", [](Twin& t) { SetWindowColor(t.frame, QColor(200, 210, 230)); }},
    {"PanelColourChanged", [](Twin& t) { SetWindowColor(t.panel, QColor(250, 240, 200)); }},
    {"BoxMoved",
     [](Twin& t) {
         t.framed->move(t.framed->pos() + QPoint(7, 3));
         t.filled->move(t.filled->pos() + QPoint(-5, 9));
     }},
    {"BoxResized", [](Twin& t) { BothBoxes(t, [](QLineEdit* b) { b->resize(170, 50); }); }},
};

INSTANTIATE_TEST_SUITE_P(Looks, BoxLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

void DragTextOver(QLineEdit* box) {
    QMimeData data;
    data.setText(QStringLiteral("42"));
    QDragEnterEvent enter(box->rect().center(), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
}

// What the box shows then is not all in its look.
const LookCase kSelfPainted[] = {
    {"Focused", [](Twin& t) { t.framed->setFocus(); }},
    {"TextTooWide", [](Twin& t) { t.framed->setText("1234567890123"); }},
    {"Placeholder",
     [](Twin& t) {
         t.framed->clear();
         t.framed->setPlaceholderText(QStringLiteral("数值"));
     }},
    {"PasswordEcho", [](Twin& t) { t.framed->setEchoMode(QLineEdit::Password); }},
    {"InputMask", [](Twin& t) { t.framed->setInputMask("9999"); }},
    {"WithAction",
     [](Twin& t) {
         t.framed->addAction(QIcon(), QLineEdit::TrailingPosition);
         t.framed->update();
     }},
};

// Such a box shows what it paints...
INSTANTIATE_TEST_SUITE_P(SelfPainted, BoxLookTest, ::testing::ValuesIn(kSelfPainted),
                         [](const auto& info) { return std::string(info.param.name); });

// ...and paints itself every time, in its active window.
class BoxPaintsItselfTest : public TextBoxCopiesTest,
                            public ::testing::WithParamInterface<LookCase> {};

TEST_P(BoxPaintsItselfTest, WithoutCopies) {
    bool active = false;
    testing::ShotOfActive(copied.window, active);
    ASSERT_TRUE(active);
    GetParam().change(copied);
    const int copiedBefore = copies->Copied();
    for (int i = 0; i < 3; ++i) {
        const int before = copied.framedPaints->paints();
        copied.framed->update();
        ASSERT_TRUE(
            testing::WaitUntil([this, before] { return copied.framedPaints->paints() > before; }));
    }
    EXPECT_EQ(copies->Copied(), copiedBefore);
}

INSTANTIATE_TEST_SUITE_P(States, BoxPaintsItselfTest, ::testing::ValuesIn(kSelfPainted),
                         [](const auto& info) { return std::string(info.param.name); });

// A drop cursor shows in a box while a drag is over it: until the drag leaves, the box paints
// itself. Drag events go to the box that took the drag, so only one twin takes part.
TEST_F(TextBoxCopiesTest, ABoxDraggedOverPaintsItselfUntilTheDragLeaves) {
    bool active = false;
    testing::ShotOfActive(copied.window, active);
    ASSERT_TRUE(active);
    QLineEdit* box = copied.framed;
    const auto repaint = [this, box] {
        const int before = copied.framedPaints->paints();
        box->update();
        return testing::WaitUntil(
            [this, before] { return copied.framedPaints->paints() > before; });
    };
    DragTextOver(box);
    const int copiedBefore = copies->Copied();
    ASSERT_TRUE(repaint());
    ASSERT_TRUE(repaint());
    EXPECT_EQ(copies->Copied(), copiedBefore);

    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(box, &leave);
    ASSERT_TRUE(repaint());
    ASSERT_TRUE(repaint());
    EXPECT_GT(copies->Copied(), copiedBefore);
}

// A selection shows only while its window is active, which the twins take in turns: the box
// that shows one paints itself.
TEST_F(TextBoxCopiesTest, ASelectionIsPaintedByTheBox) {
    bool active = false;
    testing::ShotOfActive(copied.window, active);
    ASSERT_TRUE(active);
    const int copiedBefore = copies->Copied();
    const int paintsBefore = copied.filledPaints->paints();
    copied.filled->setSelection(0, 3);
    ASSERT_TRUE(copied.filled->hasSelectedText());
    ASSERT_TRUE(testing::WaitUntil(
        [this, paintsBefore] { return copied.filledPaints->paints() > paintsBefore; }));
    copied.filled->update();
    ASSERT_TRUE(testing::WaitUntil(
        [this, paintsBefore] { return copied.filledPaints->paints() > paintsBefore + 1; }));
    EXPECT_EQ(copies->Copied(), copiedBefore);
}

// Red at each request and black at each reply, around the same value: after the first round
// every paint is a copy.
TEST_F(TextBoxCopiesTest, ARepeatedLookIsCopied) {
    const auto colour = [](const QColor& c) {
        return [c](Twin& t) { BothBoxes(t, [c](QLineEdit* b) { SetTextColor(b, c); }); };
    };
    ExpectAlikeAfter(colour(Qt::red));
    ExpectAlikeAfter(colour(Qt::black));
    const int keptBefore = copies->Kept();
    const int copiedBefore = copies->Copied();
    for (int i = 0; i < 3; ++i) {
        ExpectAlikeAfter(colour(Qt::red));
        ExpectAlikeAfter(colour(Qt::black));
    }
    EXPECT_EQ(copies->Kept(), keptBefore);
    EXPECT_GE(copies->Copied(), copiedBefore + 6);
}

TEST_F(TextBoxCopiesTest, CopiesStayWithinTheirBudget) {
    for (int i = 0; i < 30; ++i) {
        ExpectAlikeAfter([i](Twin& t) {
            BothBoxes(t, [i](QLineEdit* b) { b->setText(QString::number(1000 + i)); });
        });
        EXPECT_LE(copies->BytesHeld(), CopiedTextBoxes::kBudgetBytes);
    }
}

}  // namespace
}  // namespace kt7604
