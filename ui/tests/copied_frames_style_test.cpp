// CopiedFramesStyle against the application's own style. Twin windows, one drawing its text
// boxes and group box through CopiedFramesStyle and one through the application's style, show
// the same pixels in every look, after partial repaints and after what lies beneath changed;
// a frame drawn once is copied from then on, and the copies stay within their budget.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <functional>
#include <memory>
#include <string>

#include "ui/copied_frames_style.h"
#include "ui/tests/paint_probe.h"
#include "ui/tests/twin_windows.h"

namespace kt7604 {
namespace {

using testing::LookCase;
using testing::SetTextColor;
using testing::SetWindowColor;
using testing::ShotOfActive;
using testing::Twin;

class FramesStyleTest : public ::testing::Test {
protected:
    // Declared first, so that the style outlives the widgets drawn with it.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    CopiedFramesStyle* style = CopiedFramesStyle::ForApplicationStyle(owner.get());
    testing::SteadyCursor steady;
    Twin copied{style};
    Twin drawn;

    void SetUp() override {
        ASSERT_NE(style, nullptr);
        ASSERT_TRUE(testing::ShowTwins(copied, drawn));
    }

    void ExpectAlikeAfter(const std::function<void(Twin&)>& change) {
        EXPECT_EQ(testing::DifferencesAfter(copied, drawn, change), "");
    }
};

class FrameLookTest : public FramesStyleTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(FrameLookTest, ShowsTheApplicationStylesPixels) {
    ExpectAlikeAfter(GetParam().change);
    // And again once the look has a copy.
    ExpectAlikeAfter([](Twin& t) {
        t.framed->update();
        t.filled->update();
    });
}

const LookCase kLooks[] = {
    {"NewText",
     [](Twin& t) {
         t.framed->setText(QStringLiteral("1019"));
         t.filled->setText(QStringLiteral("996"));
     }},
    {"RedText",
     [](Twin& t) {
         SetTextColor(t.framed, Qt::red);
         SetTextColor(t.filled, Qt::red);
     }},
    {"Focused", [](Twin& t) { t.framed->setFocus(); }},
    {"Selected",
     [](Twin& t) {
         t.filled->setFocus();
         t.filled->selectAll();
     }},
    {"Disabled",
     [](Twin& t) {
         t.framed->setEnabled(false);
         t.filled->setEnabled(false);
     }},
    {"ReadOnly",
     [](Twin& t) {
         t.framed->setReadOnly(true);
         t.filled->setReadOnly(true);
     }},
    {"Frameless",
     [](Twin& t) {
         t.framed->setFrame(false);
         t.filled->setFrame(false);
     }},
    {"RightToLeft", [](Twin& t) { t.window.setLayoutDirection(Qt::RightToLeft); }},
    {"PartialRepaint",
     [](Twin& t) {
         t.framed->update(QRect(1, 1, 30, 12));
         t.filled->update(QRect(150, 40, 43, 16));
     }},
    // Only the pixels beneath change, under the box's corner: its own look stays the same.
    {"GroundBeneathChanged", [](Twin& t) { SetWindowColor(t.ground, QColor(90, 140, 200)); }},
    {"BoxOverTheFrameLine", [](Twin& t) { t.framed->move(0, 4); }},
    {"FrameTitleChanged", [](Twin& t) { t.frame->setTitle(QStringLiteral("串口设置")); }},
    {"FrameTitleCentred", [](Twin& t) { t.frame->setAlignment(Qt::AlignHCenter); }},
    {"FrameFlat", [](Twin& t) { t.frame->setFlat(true); }},
    {"FrameDisabled", [](Twin& t) { t.frame->setEnabled(false); }},
    {"FrameCheckable", [](Twin& t) { t.frame->setCheckable(true); }},
    // What lies beneath the boxes changes: no copy made over the old grey may be used.
    {"FrameColourChanged", [](Twin& t) { SetWindowColor(t.frame, QColor(200, 210, 230)); }},
    {"PanelColourChanged", [](Twin& t) { SetWindowColor(t.panel, QColor(250, 240, 200)); }},
    {"BoxMoved",
     [](Twin& t) {
         t.framed->move(t.framed->pos() + QPoint(7, 3));
         t.filled->move(t.filled->pos() + QPoint(-5, 9));
     }},
    {"BoxResized",
     [](Twin& t) {
         t.framed->resize(120, 40);
         t.filled->resize(160, 30);
     }},
};

INSTANTIATE_TEST_SUITE_P(Looks, FrameLookTest, ::testing::ValuesIn(kLooks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FramesStyleTest, ALookDrawnOnceIsCopiedFromThenOn) {
    const auto flip = [](const QColor& color) {
        return [color](Twin& t) {
            SetTextColor(t.framed, color);
            SetTextColor(t.filled, color);
        };
    };
    // Red and black as cyclic polling changes them: red at each request, black at each reply.
    ExpectAlikeAfter(flip(Qt::red));
    ExpectAlikeAfter(flip(Qt::black));
    const int drawnBefore = style->FramesDrawn();
    for (int i = 0; i < 3; ++i) {
        ExpectAlikeAfter(flip(Qt::red));
        ExpectAlikeAfter(flip(Qt::black));
    }
    EXPECT_EQ(style->FramesDrawn(), drawnBefore);
}

// Parts of a group box too large to keep whole: each is drawn where no copy holds it.
TEST_F(FramesStyleTest, APartIsCopiedOnlyWhereACopyHoldsIt) {
    ExpectAlikeAfter([](Twin& t) { t.frame->update(QRect(250, 5, 40, 20)); });
    const int drawnBefore = style->FramesDrawn();
    ExpectAlikeAfter([](Twin& t) { t.frame->update(QRect(240, 100, 60, 40)); });
    EXPECT_GT(style->FramesDrawn(), drawnBefore);
    ExpectAlikeAfter([](Twin& t) { t.frame->update(QRect(255, 8, 20, 10)); });
}

TEST_F(FramesStyleTest, ANewGreyBeneathIsDrawnAfresh) {
    const int drawnBefore = style->FramesDrawn();
    ExpectAlikeAfter([](Twin& t) { SetWindowColor(t.frame, QColor(180, 180, 180)); });
    EXPECT_GT(style->FramesDrawn(), drawnBefore);
}

TEST_F(FramesStyleTest, CopiesStayWithinTheirBudget) {
    // Looks of more bytes than the budget, each painted once, then the first again: it is
    // drawn afresh, and still alike.
    for (int i = 0; i < 14; ++i) {
        ExpectAlikeAfter([i](Twin& t) { t.framed->resize(200 + i, 120); });
        EXPECT_LE(style->BytesHeld(), CopiedFramesStyle::kBudgetBytes);
    }
    const int drawnBefore = style->FramesDrawn();
    ExpectAlikeAfter([](Twin& t) { t.framed->resize(200, 120); });
    EXPECT_GT(style->FramesDrawn(), drawnBefore);
}

TEST_F(FramesStyleTest, ALargeAreaIsDrawnButNotKept) {
    ExpectAlikeAfter([](Twin& t) { t.frame->update(); });
    const std::size_t held = style->BytesHeld();
    const int drawnBefore = style->FramesDrawn();
    ExpectAlikeAfter([](Twin& t) { t.frame->update(); });
    EXPECT_EQ(style->BytesHeld(), held);
    EXPECT_GT(style->FramesDrawn(), drawnBefore);
}

// A scaled painter, a picture in a pixmap: no copy can stand in, the style draws directly.
TEST_F(FramesStyleTest, OtherPaintDevicesShowTheSamePixels) {
    QImage scaled[2];
    QImage grabbed[2];
    int i = 0;
    for (Twin* twin : {&copied, &drawn}) {
        bool active = false;
        ShotOfActive(twin->window, active);
        ASSERT_TRUE(active);
        scaled[i] = QImage(twin->window.size() * 2, QImage::Format_ARGB32_Premultiplied);
        scaled[i].fill(Qt::white);
        QPainter painter(&scaled[i]);
        painter.scale(2, 2);
        twin->window.render(&painter);
        painter.end();
        grabbed[i] = twin->window.grab().toImage();
        ++i;
    }
    EXPECT_EQ(testing::Differences(scaled[0], scaled[1]), "");
    EXPECT_EQ(testing::Differences(grabbed[0], grabbed[1]), "");
}

}  // namespace
}  // namespace kt7604
