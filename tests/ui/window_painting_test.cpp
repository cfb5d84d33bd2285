// The whole window: what the handlers write during cyclic polling shows exactly as in a window
// painted the plain way (no box filling its own ground, no lamp declared opaque), once the
// frame of the writes has ended; and a value box that changes leaves its panel undrawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/qt_wait.h"
#include "tests/ui/paint_probe.h"
#include "ui/frm_main.h"
#include "ui/repaint_batch.h"

namespace kt7604 {
namespace {

using testing::PaintCounter;
using testing::ShotOfActive;
using testing::WaitUntil;

// Undoes what the window does to paint its value boxes and lamps for less.
void PaintThePlainWay(frmMain& window) {
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (box->backgroundRole() == QPalette::Window) {
            box->setAutoFillBackground(false);
            box->setBackgroundRole(QPalette::Base);
        }
    }
}

class WindowPaintingTest : public ::testing::Test {
protected:
    frmMain optimised;
    frmMain plain;

    void SetUp() override {
        PaintThePlainWay(plain);
        for (frmMain* w : {&optimised, &plain}) {
            w->SetPictureShowVisible(true);
            w->show();
        }
    }

    void ExpectAlike() {
        optimised.Repaints().EndFrame();
        plain.Repaints().EndFrame();
        bool active = false;
        const QImage a = ShotOfActive(optimised, active);
        ASSERT_TRUE(active);
        const QImage b = ShotOfActive(plain, active);
        ASSERT_TRUE(active);
        EXPECT_EQ(testing::Differences(a, b), "");
    }
};

struct Step {
    const char* name;
    std::function<void(WindowControls&)> write;
};

TEST_F(WindowPaintingTest, PollingShowsWhatThePlainWindowShows) {
    const std::vector<Step> steps = {
        {"Shown", [](WindowControls&) {}},
        {"Request",
         [](WindowControls& w) {
             w.lblCounter().SetCaption("2");
             w.txtState().SetText("");
             for (int k = 0; k < 3; ++k) {
                 w.txtValue(k).SetForeColor(kRed);
             }
             w.ShowLamp(Lamp::ImgYellow);
             w.txtCommand().SetText(" 02 03 00 00 00 05 85 FA");
         }},
        {"Reply",
         [](WindowControls& w) {
             w.txtState().SetText(" 02 03 0A 01 F4 01 90 00 FA 02 58 27 6A 4C 2B");
             const char* values[] = {"500", "400", "250", "600", "10090"};
             for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
                 w.txtValue(k).SetText(values[k]);
                 w.txtValue(k).SetForeColor(kBlack);
             }
             w.lblErrCounter().SetCaption("6");
             w.ShowLamp(Lamp::imgConnected);
         }},
        {"NextRequest",
         [](WindowControls& w) {
             w.txtState().SetText("");
             for (int k = 0; k < 3; ++k) {
                 w.txtValue(k).SetForeColor(kRed);
             }
             w.ShowLamp(Lamp::ImgYellow);
         }},
        {"NextReply",
         [](WindowControls& w) {
             const char* values[] = {"501", "400", "251", "599", "10091"};
             for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
                 w.txtValue(k).SetText(values[k]);
                 w.txtValue(k).SetForeColor(kBlack);
             }
             w.ShowLamp(Lamp::imgConnected);
         }},
        {"PortClosed", [](WindowControls& w) { w.ShowLamp(Lamp::imgNotConnected); }},
        {"PortOpened", [](WindowControls& w) { w.ShowLamp(Lamp::imgConnected); }},
        {"ParameterRead", [](WindowControls& w) { w.txtsetValue(0).SetText("1.2500"); }},
        {"AddressRead",
         [](WindowControls& w) {
             w.txtSetID(0).SetText("17");
             w.txtStationID().SetText("17");
         }},
        {"Hidden", [](WindowControls& w) { w.SetPictureShowVisible(false); }},
        {"ShownAgain", [](WindowControls& w) { w.SetPictureShowVisible(true); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.write(optimised);
        step.write(plain);
        ExpectAlike();
    }
}

TEST_F(WindowPaintingTest, ValueBoxesRepaintWithoutTheirPanel) {
    QWidget* panel = optimised.findChild<QWidget*>(QStringLiteral("PictureShow"));
    QWidget* frame = optimised.findChild<QWidget*>(QStringLiteral("Frame2"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(frame, nullptr);
    bool active = false;
    ShotOfActive(optimised, active);
    ASSERT_TRUE(active);
    PaintCounter panelPaints(panel);
    PaintCounter framePaints(frame);
    // txtValue(4) overlaps txtValue(3), so the one above shows what lies beneath it.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        auto* box = optimised.findChild<QLineEdit*>(QStringLiteral("txtValue(%1)").arg(k));
        PaintCounter boxPaints(box);
        optimised.txtValue(k).SetText(std::to_string(700 + k));
        optimised.txtValue(k).SetForeColor(kRed);
        optimised.Repaints().EndFrame();
        ASSERT_TRUE(WaitUntil([&boxPaints] { return boxPaints.paints() > 0; }));
    }
    EXPECT_EQ(panelPaints.paints(), 0);
    EXPECT_EQ(framePaints.paints(), 0);
}

}  // namespace
}  // namespace kt7604
