// The whole window: what the handlers write during cyclic polling shows exactly as in a window
// whose lamps are not declared opaque, so the declaration never leaves a stale pixel; and a
// lamp that comes to the front is repainted alone, without what lies beneath it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/qt_wait.h"
#include "tests/ui/paint_probe.h"
#include "tests/ui/window_fixture.h"
#include "ui/frm_main.h"

namespace kt7604 {
namespace {

using testing::PaintCounter;
using testing::ShotOfActive;
using testing::WaitUntil;

// Undoes what the window does to paint its lamps for less.
void PaintThePlainWay(frmMain& window) {
    // findChildren goes down through all levels, so this clears the attribute on every widget in
    // the window, not on the lamps alone. Qt then paints what lies beneath a widget before the
    // widget itself.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        widget->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
}

// Gives two windows the same writes and compares their pictures after each step; the plain one
// serves as the reference.
class WindowPaintingTest : public ::testing::Test {
protected:
    frmMain optimised;
    frmMain plain;

    void SetUp() override {
        // Done before show(), so that even the first paint of this window is the plain one.
        PaintThePlainWay(plain);
        for (frmMain* w : {&optimised, &plain}) {
            w->SetPictureShowVisible(true);
            w->show();
        }
    }

    // Photographs the windows one after the other, since only one window can be active at a time
    // and both pictures have to show the active state. A failed ASSERT leaves only this function;
    // the test goes on with its next step.
    void ExpectAlike() {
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
    // Takes the WindowControls view, so one function can write to either window.
    std::function<void(WindowControls&)> write;
};

TEST_F(WindowPaintingTest, PollingShowsWhatThePlainWindowShows) {
    // The steps build on each other: each starts from what the one before left on the screen, so
    // their order is part of the test. "Shown" writes nothing and compares the windows as they
    // first appear.
    const std::vector<Step> steps = {
        {"Shown", [](WindowControls&) {}},
        {"Request",
         [](WindowControls& w) {
             w.lblCounter().SetCaption("2");
             w.txtState().SetText("");
             // Only the first three value boxes turn red; the reply then sets all of them back to
             // black.
             for (int k = 0; k < 3; ++k) {
                 w.txtValue(k).SetForeColor(kRed);
             }
             w.ShowLamp(Lamp::ImgYellow);
             w.txtCommand().SetText(" 02 03 00 00 00 05 85 FA");
         }},
        {"Reply",
         [](WindowControls& w) {
             w.txtState().SetText(" 02 03 0A 01 F4 01 90 00 FA 02 58 27 6A 4C 2B");
             // The reply's data words in decimal: 01 F4 is 500, 01 90 is 400 and 27 6A is 10090.
             // There must be a value for each of the kValueBoxes boxes.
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
             // The second value is still 400 while the others change, so this step mixes repeated
             // and new texts.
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
        // Both windows get the write before either picture is taken.
        step.write(optimised);
        step.write(plain);
        ExpectAlike();
    }
}

struct LampCase {
    const char* name;
    Lamp lamp;
    // The object name of the lamp's widget, by which its paints are counted.
    const char* control;
};

void PrintTo(const LampCase& c, std::ostream* os) {
    *os << c.name;
}

class LampToTheFrontTest : public testing::WindowTest,
                           public ::testing::WithParamInterface<LampCase> {
protected:
    void SetUp() override {
        // The window is shown and active before the tests count, so paints caused by activation do
        // not mix with those of a lamp.
        window.show();
        bool active = false;
        ShotOfActive(window, active);
        ASSERT_TRUE(active);
    }

    // Waits on a label that is neither a lamp nor their container, so the wait adds nothing to the
    // counters.
    bool PaintedUpToHere() { return testing::PaintedUpTo(Find<QLabel>("lblCounter")); }
};

// The green and yellow lamps are opaque pictures: coming to the front, over either of the
// others, repaints the lamp alone; showing the lamp in front again paints nothing.
TEST_P(LampToTheFrontTest, RepaintsThatLampAlone) {
    const LampCase& c = GetParam();
    for (Lamp beneath : {Lamp::imgNotConnected, Lamp::ImgYellow, Lamp::imgConnected}) {
        if (beneath == c.lamp) {
            continue;
        }
        SCOPED_TRACE(static_cast<int>(beneath));
        window.ShowLamp(beneath);
        // Lets the paints for the lamp beneath finish before any counter exists.
        ASSERT_TRUE(PaintedUpToHere());
        // The counters live for one pass of the loop, so each pair of lamps starts from zero.
        PaintCounter shown(Find(c.control));
        PaintCounter picture2(Find("Picture2"));
        std::vector<std::unique_ptr<PaintCounter>> others;
        for (const char* name : {"imgNotConnected", "ImgYellow", "imgConnected"}) {
            if (std::string(name) != c.control) {
                others.push_back(std::make_unique<PaintCounter>(Find(name)));
            }
        }
        window.ShowLamp(c.lamp);
        ASSERT_TRUE(PaintedUpToHere());
        // More than one paint is accepted; what matters is that the container and the other lamps
        // have none.
        EXPECT_GT(shown.paints(), 0);
        EXPECT_EQ(picture2.paints(), 0);
        for (const auto& other : others) {
            EXPECT_EQ(other->paints(), 0);
        }

        // Showing the same lamp again is measured against this count, not against zero.
        const int paints = shown.paints();
        window.ShowLamp(c.lamp);
        ASSERT_TRUE(PaintedUpToHere());
        EXPECT_EQ(shown.paints(), paints);
    }
}

// imgNotConnected takes part only as a lamp beneath: in the layout it is 15 pixels wide and these
// two are 16, so they cover it completely.
const LampCase kOpaqueLamps[] = {
    {"Yellow", Lamp::ImgYellow, "ImgYellow"},
    {"Green", Lamp::imgConnected, "imgConnected"},
};

INSTANTIATE_TEST_SUITE_P(Opaque, LampToTheFrontTest, ::testing::ValuesIn(kOpaqueLamps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604
