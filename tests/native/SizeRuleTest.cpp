/*
 * Checks integer size arithmetic: the width that a height and a reference ratio give, and both
 * sides of a zoomed picture. It also pins the caption's exact text. The table rows stream their
 * inputs into the failure message, so a failing row can be told from its neighbours.
 */
#include <gtest/gtest.h>

#include "cutout/SizeRule.h"
#include "view/ZoomSize.h"

TEST(WidthForHeight, FollowsTheReferenceRatioRoundingHalvesToEven) {
    const struct {
        int Height, RefWidth, RefHeight, Width;
    } cases[] = {
        {240, 320, 240, 320}, {480, 320, 240, 640}, {120, 320, 240, 160},
        {240, 200, 100, 480},  // a 2:1 reference turns a 240 height into 480
        {50, 200, 100, 100},   {5, 3, 2, 8},   // 7.5 -> 8
        {3, 3, 2, 4},                          // 4.5 -> 4
        {0, 320, 240, 0},
    };
    // 999 is the width to keep when there is no usable reference height. No row expects it, so a
    // fallback taken by mistake shows up, even at height 0.
    for (const auto& c : cases)
        EXPECT_EQ(cutout::WidthForHeight(c.Height, c.RefWidth, c.RefHeight, 999), c.Width)
            << c.Height << " at " << c.RefWidth << ":" << c.RefHeight;
}

TEST(WidthForHeight, WithoutAReferenceHeightTheWidthStays) {
    EXPECT_EQ(cutout::WidthForHeight(240, 320, 0, 333), 333);
    EXPECT_EQ(cutout::WidthForHeight(240, 320, -4, 333), 333);
}

// A reference height of 1 leaves the wrapped product as it is, and 7 would mean the fallback was
// taken.
TEST(WidthForHeight, ProductWrapsIn32Bits) {
    // 65536 × 65536 wraps to 0 in 32-bit arithmetic.
    EXPECT_EQ(cutout::WidthForHeight(65536, 65536, 1, 7), 0);
}

TEST(SizeCaption, ShowsTheClientSize) { EXPECT_EQ(cutout::SizeCaption(320, 240), "切り出し範囲(320,240)"); }

// 301 at 50% is 150.5 and goes to 150; 4 at 13% is 0.52 and goes to 1, while 5 at 10% is 0.5 and
// goes to 0.
TEST(ZoomedSize, RoundsEachSideHalfToEven) {
    const struct {
        int Width, Height, Percent;
        view::Size Expected;
    } cases[] = {
        {320, 400, 50, {160, 200}}, {301, 201, 50, {150, 100}}, {300, 250, 200, {600, 500}},
        {5, 5, 10, {0, 0}},         {4, 4, 13, {1, 1}},         {4, 4, 12, {0, 0}},
        {4, 4, 11, {0, 0}},         {0, 0, 150, {0, 0}},        {6000, 4000, 100, {6000, 4000}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(view::ZoomedSize(c.Width, c.Height, c.Percent), c.Expected)
            << c.Width << "x" << c.Height << " at " << c.Percent;
}
