/*
 * Checks when a save can cut a JPEG directly and how a cutout position moves along the block grid
 * such a cut depends on. Each test runs its own table of cases and shares no state with the other.
 * The first puts picture, cutout and format into one question for SavesLosslessly, the second
 * feeds plain integers to the grid functions.
 */
#include <gtest/gtest.h>

#include "app/LosslessRule.h"
#include "cutout/GridSnap.h"

using app::LosslessQuestion;
using app::SaveFormat;
using graphics::JpegLayout;
using graphics::Rect;

TEST(LosslessRule, WhichSavesCutTheFileWithoutDecoding) {
    const JpegLayout yuv420{.Width = 1000, .Height = 700, .GridWidth = 16, .GridHeight = 16};
    // A grid 8 high accepts the cutout that starts at row 8; with yuv420's 16 that row would be
    // off the grid.
    const JpegLayout yuv422{.Width = 1000, .Height = 700, .GridWidth = 16, .GridHeight = 8};
    const JpegLayout arithmetic{.Width = 1000, .Height = 700, .Arithmetic = true};
    const JpegLayout turned{.Width = 1000, .Height = 700, .Orientation = 6};
    const JpegLayout upright{.Width = 1000, .Height = 700, .Orientation = 1};
    const struct {
        const char* Name;
        const JpegLayout* Layout;
        bool Unscaled;
        // Left, top, right, bottom, the last two exclusive. Right 1000 is off the 16 grid (62 * 16
        // = 992) but accepted because the picture ends there. The cutouts reaching 1008 or
        // starting at -16 are on the grid, so leaving the picture is what refuses them.
        Rect Cutout;
        SaveFormat Format;
        bool Lossless;
    } cases[] = {
        {"on the grid", &yuv420, true, {32, 48, 352, 288}, SaveFormat::Jpeg, true},
        {"one pixel off across", &yuv420, true, {33, 48, 353, 288}, SaveFormat::Jpeg, false},
        {"one pixel off down", &yuv420, true, {32, 49, 352, 289}, SaveFormat::Jpeg, false},
        {"4:2:2's grid is 8 high", &yuv422, true, {32, 8, 352, 248}, SaveFormat::Jpeg, true},
        {"touching the right and bottom edges", &yuv420, true, {672, 448, 1000, 700}, SaveFormat::Jpeg, true},
        {"partly outside on the right", &yuv420, true, {688, 0, 1008, 240}, SaveFormat::Jpeg, false},
        {"partly outside on the left", &yuv420, true, {-16, 0, 304, 240}, SaveFormat::Jpeg, false},
        {"zoomed", &yuv420, false, {32, 48, 352, 288}, SaveFormat::Jpeg, false},
        {"saved as PNG", &yuv420, true, {32, 48, 352, 288}, SaveFormat::Png, false},
        {"saved as BMP", &yuv420, true, {32, 48, 352, 288}, SaveFormat::Bmp, false},
        {"not a JPEG", nullptr, true, {32, 48, 352, 288}, SaveFormat::Jpeg, false},
        {"arithmetic-coded", &arithmetic, true, {32, 48, 352, 288}, SaveFormat::Jpeg, false},
        {"turned by Exif", &turned, true, {32, 48, 352, 288}, SaveFormat::Jpeg, false},
        {"Exif orientation 1", &upright, true, {32, 48, 352, 288}, SaveFormat::Jpeg, true},
        {"empty", &yuv420, true, {32, 48, 32, 48}, SaveFormat::Jpeg, false},
    };
    for (const auto& c : cases) {
        const LosslessQuestion q{c.Layout, c.Unscaled, 1000, 700, c.Cutout, c.Format};
        EXPECT_EQ(app::SavesLosslessly(q), c.Lossless) << c.Name;
    }
    // A picture on show of another size than the file's (a plug-in that decodes otherwise).
    EXPECT_FALSE(app::SavesLosslessly({&yuv420, true, 500, 350, {32, 48, 352, 288}, SaveFormat::Jpeg}));
}

TEST(LosslessRule, SnapsAndStepsOnTheGrid) {
    const struct {
        // A step first reaches the next grid line strictly beyond Position, then moves by whole
        // grids: ten steps from -5 on 16 give 0 + 9 * 16 = 144. A tie in Nearest goes up, 8 to 16.
        int Position, Grid, Nearest, Right, Left, TenRight;
    } cases[] = {
        {0, 16, 0, 16, -16, 160},   {5, 16, 0, 16, 0, 160},      {8, 16, 16, 16, 0, 160},
        {16, 16, 16, 32, 0, 176},   {-5, 16, 0, 0, -16, 144},    {-9, 8, -8, -8, -16, 64},
        {23, 8, 24, 24, 16, 96},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Position) + " on " + std::to_string(c.Grid));
        EXPECT_EQ(cutout::NearestGridPoint(c.Position, c.Grid), c.Nearest);
        EXPECT_EQ(cutout::GridStep(c.Position, c.Grid, 1), c.Right);
        EXPECT_EQ(cutout::GridStep(c.Position, c.Grid, -1), c.Left);
        EXPECT_EQ(cutout::GridStep(c.Position, c.Grid, 10), c.TenRight);
    }
}
