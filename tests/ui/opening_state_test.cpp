// The window as it opens, before any handler ran, and the link indicator's stacking.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <string>

#include "tests/ui/window_fixture.h"
#include "ui/frm_main.h"

namespace kt7604 {
namespace {

using OpeningStateTest = testing::WindowTest;

// The image in front at the lamps' place inside Picture2.
QString FrontLamp(QWidget* picture2, const QWidget* anyLamp) {
    // Both childAt() and a child's geometry() use picture2's own coordinates, so the centre needs
    // no mapping. childAt() returns the topmost child there and skips hidden ones. Any lamp can
    // supply the point as long as the three share one place.
    const QWidget* front = picture2->childAt(anyLamp->geometry().center());
    // With no child at that point the name is empty, so the caller's comparison fails instead of
    // dereferencing null.
    return front != nullptr ? front->objectName() : QString();
}

TEST_F(OpeningStateTest, RedLampInFront) {
    QWidget* picture2 = Find("Picture2");
    EXPECT_EQ(FrontLamp(picture2, Find("imgConnected")), QStringLiteral("imgNotConnected"));
    // The others wait beneath it: yellow in the middle, green at the bottom.
    const auto children = picture2->children();
    // Qt keeps sibling widgets in stacking order, the later ones drawn over the earlier, so a
    // rising index means closer to the front.
    EXPECT_LT(children.indexOf(Find("imgConnected")), children.indexOf(Find("ImgYellow")));
    EXPECT_LT(children.indexOf(Find("ImgYellow")), children.indexOf(Find("imgNotConnected")));
}

TEST_F(OpeningStateTest, CountersAndValuesShowZero) {
    EXPECT_EQ(window.lblCounter().Caption(), "0");
    EXPECT_EQ(window.lblErrCounter().Caption(), "0");
    for (int k = 0; k < WindowControls::kValueBoxes; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(window.txtValue(k).Text(), "0");
        EXPECT_EQ(window.txtValue(k).ForeColor(), kBlack);
    }
    EXPECT_EQ(window.txtStationID().Text(), "2");
    EXPECT_EQ(window.txtCommand().Text(), "");
    EXPECT_EQ(window.txtState().Text(), "");
}

TEST_F(OpeningStateTest, Timer2IsInactive) {
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer2"));
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());
    // A coarse timer, Qt's default, may drift by about 5% of its interval; a precise one aims at
    // the millisecond.
    EXPECT_EQ(timer->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(window.Timer2().Interval(), 0);
}

TEST_F(OpeningStateTest, ListsShowTheirDefaultTextWithNoSelection) {
    struct ListCase {
        const char* name;
        ListBox& list;
        const char* text;
        std::vector<std::string> entries;
    };
    std::vector<std::string> ports;
    for (int n = 1; n <= 16; ++n) {
        ports.push_back("COM" + std::to_string(n));
    }
    const ListCase cases[] = {
        {"Combo1", window.Combo1(), "COM4", ports},
        {"Combo2", window.Combo2(), "19200", {"4800", "9600", "14400", "19200"}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* combo = Find<QComboBox>(QString::fromUtf8(c.name));
        EXPECT_TRUE(combo->isEditable());
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.text));
        // The text and the selection are separate: the edit field reads COM4 or 19200, both of
        // them entries, yet no entry is selected. Code that reads the index must expect -1 here.
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(c.list.ListIndex(), -1);
        // This has to stop the test on a mismatch, because the loop below runs to ListCount() and
        // would read past the end of entries if the list were longer.
        ASSERT_EQ(c.list.ListCount(), static_cast<int>(c.entries.size()));
        for (int i = 0; i < c.list.ListCount(); ++i) {
            EXPECT_EQ(c.list.List(i), c.entries[static_cast<std::size_t>(i)]);
        }
        // An index just past the end, 16 for the ports and 4 for the rates, gives an empty string,
        // and so does -1, the index when nothing is selected.
        EXPECT_EQ(c.list.List(c.list.ListCount()), "");
        EXPECT_EQ(c.list.List(-1), "");
    }
}

TEST_F(OpeningStateTest, MeasurementPanelWaitsForTheStartUp) {
    QWidget* panel = Find("PictureShow");
    // isHidden() tells the panel's own state; isVisible() would also be false whenever a parent is
    // not shown.
    EXPECT_TRUE(panel->isHidden());
    window.SetPictureShowVisible(true);
    EXPECT_FALSE(panel->isHidden());
    window.SetPictureShowVisible(false);
    EXPECT_TRUE(panel->isHidden());
}

TEST_F(OpeningStateTest, ShowingALampBringsItToTheFront) {
    QWidget* picture2 = Find("Picture2");
    const QWidget* anyLamp = Find("imgConnected");
    // Each step asks for a lamp other than the one in front at that moment, starting from red, so
    // a call that changed nothing would fail.
    const std::pair<Lamp, const char*> steps[] = {
        {Lamp::ImgYellow, "ImgYellow"},       {Lamp::imgConnected, "imgConnected"},
        {Lamp::ImgYellow, "ImgYellow"},       {Lamp::imgNotConnected, "imgNotConnected"},
        {Lamp::imgConnected, "imgConnected"},
    };
    for (const auto& [lamp, name] : steps) {
        SCOPED_TRACE(name);
        window.ShowLamp(lamp);
        EXPECT_EQ(FrontLamp(picture2, anyLamp), QString::fromUtf8(name));
    }
}

TEST_F(OpeningStateTest, LampsShowTheirPicturesScaledToTheirControls) {
    for (const char* name : {"imgNotConnected", "ImgYellow", "imgConnected"}) {
        SCOPED_TRACE(name);
        auto* image = Find<QLabel>(QString::fromUtf8(name));
        EXPECT_TRUE(image->hasScaledContents());
        // Scaling happens when the label paints; the pixmap it holds keeps its own 16 x 16 size.
        EXPECT_EQ(image->pixmap().size(), QSize(16, 16));
    }
    // The red lamp's picture is transparent around the disc.
    const QImage red = Find<QLabel>("imgNotConnected")->pixmap().toImage();
    EXPECT_EQ(red.pixelColor(0, 0).alpha(), 0);
    const QImage green = Find<QLabel>("imgConnected")->pixmap().toImage();
    // Pixel (8, 8) lies just past the centre, clear of the highlight up and to the left, so it
    // shows the plain fill.
    EXPECT_EQ(green.pixelColor(8, 8), QColor(40, 250, 2));
}

}  // namespace
}  // namespace kt7604
