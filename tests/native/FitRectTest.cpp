/*
 * Checks ui::FitRect against a table of pictures, areas and expected rectangles. Larger pictures
 * shrink with their aspect kept, smaller ones keep their size, and both are centred.
 */
#include <gtest/gtest.h>

#include "ui/FitRect.h"

namespace {

using graphics::Rect;

}  // namespace

TEST(FitRectTest, CentresKeepsSmallPicturesAndScalesLargeOnesDownWithTheirAspect) {
    // 300×199 in 150×150 is halved: the height of 99.5 rounds to 100 and leaves margins of 25.
    // 10000×1 would shrink to a height of 0.01 but is held at one pixel, and its margin of 99 / 2
    // rounds down to 49.
    const struct {
        const char* Name;
        int Width, Height, AreaWidth, AreaHeight;
        Rect Expected;
    } cases[] = {
        {"same size", 160, 120, 160, 120, {0, 0, 160, 120}},
        {"smaller: centred, not enlarged", 40, 20, 160, 120, {60, 50, 100, 70}},
        {"odd margins round down", 41, 21, 160, 120, {59, 49, 100, 70}},
        {"fits one way exactly", 160, 30, 160, 120, {0, 45, 160, 75}},
        {"wider: the width limits", 320, 120, 160, 120, {0, 30, 160, 90}},
        {"taller: the height limits", 100, 240, 160, 120, {55, 0, 105, 120}},
        {"too wide only", 200, 10, 100, 100, {0, 47, 100, 52}},
        {"too tall only", 10, 200, 100, 100, {47, 0, 52, 100}},
        {"the area's own aspect", 640, 480, 160, 120, {0, 0, 160, 120}},
        {"rounded to the nearest pixel", 300, 199, 150, 150, {0, 25, 150, 125}},
        {"a thread keeps one pixel", 10000, 1, 100, 100, {0, 49, 100, 50}},
        {"a huge picture", 65500, 65500, 200, 100, {50, 0, 150, 100}},
        {"empty picture", 0, 10, 100, 100, {}},
        {"empty area", 10, 10, 0, 100, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Rect r = ui::FitRect(c.Width, c.Height, c.AreaWidth, c.AreaHeight);
        EXPECT_EQ(r, c.Expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}
