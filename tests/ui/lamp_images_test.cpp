// The lamps of the link indicator, pixel by pixel.

#include "ui/lamp_images.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kt7604 {
namespace {

struct LampCase {
    const char* name;
    LampColor color;
    QColor fill;
    QColor rim;
    QColor step;
    QColor highlight;
    QColor outside;  // alpha 0 for a transparent outside
};

void PrintTo(const LampCase& row, std::ostream* os) {
    *os << row.name;
}

const QColor kGreyOutside(212, 208, 200);

const LampCase kLamps[] = {
    {"Green",
     LampColor::Green,
     {40, 250, 2},
     {86, 162, 2},
     {119, 206, 27},
     {255, 255, 255},
     kGreyOutside},
    {"Yellow",
     LampColor::Yellow,
     {250, 238, 2},
     {31, 30, 0},
     {218, 212, 170},
     {254, 253, 223},
     kGreyOutside},
    {"Red", LampColor::Red, {255, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, QColor(0, 0, 0, 0)},
};

class LampImageTest : public ::testing::TestWithParam<LampCase> {
protected:
    QImage image = LampImage(GetParam().color);

    QColor At(int x, int y) const { return image.pixelColor(x, y); }
    bool Outside(int x, int y) const {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
            return true;
        }
        return At(x, y) == GetParam().outside;
    }
};

// An opaque outside makes an opaque image, which a label can declare to cover what lies
// beneath it; only a transparent outside needs the alpha channel.
TEST_P(LampImageTest, SixteenPixelsSquareWithAlphaOnlyForATransparentOutside) {
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(image.hasAlphaChannel(), GetParam().outside.alpha() != 255);
}

TEST_P(LampImageTest, CornersAndEdgesLieOutsideTheDisc) {
    const LampCase& lamp = GetParam();
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {15, 0}, {0, 15}, {15, 15}, {7, 0}, {0, 8}, {15, 7}, {8, 15}, {2, 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(At(x, y), lamp.outside);
        EXPECT_EQ(At(x, y).alpha(), lamp.outside.alpha());
    }
}

TEST_P(LampImageTest, DiscIsFourteenAcrossAndSymmetric) {
    int left = 16, right = -1, top = 16, bottom = -1;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!Outside(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            // Mirror images of the outline, leaving the highlight aside.
            EXPECT_EQ(Outside(x, y), Outside(15 - x, y)) << x << "," << y;
            EXPECT_EQ(Outside(x, y), Outside(x, 15 - y)) << x << "," << y;
        }
    }
    EXPECT_EQ(right - left + 1, 14);
    EXPECT_EQ(bottom - top + 1, 14);
    // Round, not square: the corners of the 14 x 14 box are cut.
    EXPECT_TRUE(Outside(left, top));
    EXPECT_TRUE(Outside(right, bottom));
}

TEST_P(LampImageTest, RimRunsAlongTheOutlineAndTheStepsAreLighter) {
    const LampCase& lamp = GetParam();
    // Straight runs of the outline: the top, bottom, left and right middles.
    for (auto [x, y] : std::vector<std::pair<int, int>>{{7, 1}, {8, 14}, {1, 7}, {14, 8}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(At(x, y), lamp.rim);
    }
    // Every disc pixel next to the outside belongs to the rim: dark on a straight run, the
    // lighter colour where the outline turns a corner (outside both beside and above or
    // below it).
    int steps = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (Outside(x, y)) {
                continue;
            }
            const bool side = Outside(x - 1, y) || Outside(x + 1, y);
            const bool end = Outside(x, y - 1) || Outside(x, y + 1);
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            if (side && end) {
                EXPECT_EQ(At(x, y), lamp.step);
                ++steps;
            } else if (side || end) {
                EXPECT_EQ(At(x, y), lamp.rim);
            } else {
                EXPECT_NE(At(x, y), lamp.rim);
            }
        }
    }
    EXPECT_GE(steps, 8);  // at least two in each quarter of a round outline
}

TEST_P(LampImageTest, FillInsideWithAHighlightUpAndLeftOfTheCentre) {
    const LampCase& lamp = GetParam();
    std::set<std::pair<int, int>> highlight;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (At(x, y) == lamp.highlight && !Outside(x, y)) {
                highlight.insert({x, y});
            }
        }
    }
    ASSERT_EQ(highlight.size(), 4U);
    const auto [x0, y0] = *highlight.begin();
    EXPECT_EQ(highlight, (std::set<std::pair<int, int>>{
                             {x0, y0}, {x0 + 1, y0}, {x0, y0 + 1}, {x0 + 1, y0 + 1}}));
    EXPECT_LT(x0 + 1, 8);
    EXPECT_LT(y0 + 1, 8);
    EXPECT_GT(x0, 1);  // inside the rim
    EXPECT_GT(y0, 1);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{8, 8}, {7, 7}, {10, 10}, {4, 9}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        EXPECT_EQ(At(x, y), lamp.fill);
        EXPECT_EQ(At(x, y).alpha(), 255);
    }
}

INSTANTIATE_TEST_SUITE_P(Lamps, LampImageTest, ::testing::ValuesIn(kLamps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kt7604
