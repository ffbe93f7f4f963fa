/*
 * Checks where the cut-out window lies over the picture and what is painted in it. `CutoutRect`
 * turns two screen positions and a client size into a rectangle in the picture's coordinates, and
 * `RenderCutout` takes such a rectangle and fills a target from a `ViewTiles` that has been given
 * its view first. The expected colours are computed separately from the formula that painted the
 * source picture. The last tests cover a zoomed view, a picture without pixels and a target
 * without pixels.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "BitmapTestSupport.h"
#include "cutout/CutoutGeometry.h"

namespace {

using namespace testpics;
using cutout::ScreenPoint;
using graphics::Rect;

// ---- Where the window lies over the picture ----------------------------------------------------

struct RectCase {
    // Both points are in screen coordinates; the expected rectangle is relative to the picture's
    // corner, with right and bottom exclusive.
    const char* name;
    ScreenPoint client, picture;
    int width, height;
    Rect expected;
};

void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class CutoutRectTest : public testing::TestWithParam<RectCase> {};

TEST_P(CutoutRectTest, IsTheClientAreaRelativeToThePicture) {
    const RectCase& c = GetParam();
    // The window at (150, 110) over a picture at (100, 80) starts at (50, 30) and, at 320 x 240,
    // ends at (370, 270). The result is not clipped to the picture: a window at x = 40 gives a
    // left edge of -60, and the painting relies on that offset.
    EXPECT_EQ(cutout::CutoutRect(c.client, c.picture, c.width, c.height), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, CutoutRectTest,
    testing::Values(RectCase{"OnTheOrigin", {100, 80}, {100, 80}, 320, 240, Rect{0, 0, 320, 240}},
                    RectCase{"InsideThePicture", {150, 110}, {100, 80}, 320, 240, Rect{50, 30, 370, 270}},
                    RectCase{"LeftOfAndAboveThePicture", {40, 50}, {100, 80}, 320, 240, Rect{-60, -30, 260, 210}},
                    RectCase{"LeftOfOnly", {90, 200}, {100, 80}, 160, 120, Rect{-10, 120, 150, 240}},
                    RectCase{"NegativeScreenCoordinates", {-20, -10}, {5, 7}, 10, 8, Rect{-25, -17, -15, -9}},
                    RectCase{"NoClientArea", {10, 12}, {0, 0}, 0, 0, Rect{10, 12, 10, 12}}),
    [](const testing::TestParamInfo<RectCase>& info) { return std::string(info.param.name); });

// ---- Painting the cut-out ----------------------------------------------------------------------

constexpr int PictureWidth = 200, PictureHeight = 150;

// Every pixel differs from its neighbours and none is black, so offsets and black bands show.
TColor PictureAt(int x, int y) { return MakeColor(x & 0xFF, y & 0xFF, 1 + (x * 7 + y * 3) % 255); }

// Painted on the first call and shared by all later ones, which is why it is handed out as const.
const TBitmap& Picture() {
    static const TBitmap picture = [] {
        TBitmap p(PixelFormat::pf24bit);
        p.SetSize(PictureWidth, PictureHeight);
        Paint(p, PictureAt);
        return p;
    }();
    return picture;
}

// What the window must show at (x, y): the picture pixel under it, black off the picture.
ColorAt Expected(const Rect& rect, int pictureWidth, int pictureHeight) {
    // Captures by value, so the returned function keeps its own copy of the rectangle and can be
    // used after the caller's is gone.
    return [=](int x, int y) {
        // The target may be larger than the rectangle. In PreviewSmallRect, 160 x 120 in a target
        // of 192 x 144 leaves 32 columns and 24 rows black.
        if (x >= rect.Width() || y >= rect.Height()) return K;
        const int px = rect.Left + x, py = rect.Top + y;
        // Right and bottom are exclusive: with the rectangle's left edge at 180, column 20 falls
        // on 200, the picture's width, and is already black.
        if (px < 0 || py < 0 || px >= pictureWidth || py >= pictureHeight) return K;
        return PictureAt(px, py);
    };
}

struct RenderCase {
    const char* name;
    int targetWidth, targetHeight;
    Rect rect;
};

void PrintTo(const RenderCase& c, std::ostream* os) { *os << c.name; }

// The paint routine over the picture itself, as at 100 %.
void Render(TBitmap& target, const TBitmap& picture, const Rect& rect) {
    // New for each call, so no tile from an earlier view can be reused. The view has to be set
    // before the painting.
    graphics::ViewTiles tiles;
    tiles.SetView(graphics::PictureView::Itself(picture));
    cutout::RenderCutout(target, tiles, rect);
}

class RenderCutoutTest : public testing::TestWithParam<std::tuple<RenderCase, PixelFormat>> {};

TEST_P(RenderCutoutTest, ShowsThePictureUnderTheWindowAndBlackElsewhere) {
    const auto [c, format] = GetParam();
    TBitmap target(format);
    target.SetSize(c.targetWidth, c.targetHeight);
    // White occurs nowhere in the expected result, since the picture's red stays below 200, so a
    // pixel the routine leaves unpainted is noticed.
    target.FillRect(Rect{0, 0, c.targetWidth, c.targetHeight}, W);  // an earlier frame

    Render(target, Picture(), c.rect);

    EXPECT_EQ(target.Width(), c.targetWidth);
    EXPECT_EQ(target.Height(), c.targetHeight);
    EXPECT_TRUE(PixelsAre(target, Expected(c.rect, PictureWidth, PictureHeight)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderCutoutTest,
    testing::Combine(
        testing::Values(RenderCase{"InsideThePicture", 40, 30, Rect{17, 9, 57, 39}},
                        RenderCase{"OverTheTopLeftCorner", 40, 30, Rect{-13, -7, 27, 23}},
                        RenderCase{"OverTheBottomRightCorner", 40, 30, Rect{180, 135, 220, 165}},
                        RenderCase{"LeftOfThePictureOnly", 40, 30, Rect{-25, 60, 15, 90}},
                        RenderCase{"FullyRightOfThePicture", 40, 30, Rect{200, 0, 240, 30}},
                        RenderCase{"FullyAboveThePicture", 40, 30, Rect{10, -30, 50, 0}},
                        RenderCase{"LargerThanThePicture", 240, 180, Rect{-20, -15, 220, 165}},
                        // The preview: smaller rectangles leave black bands, larger ones are cut.
                        RenderCase{"PreviewSmallRect", 192, 144, Rect{10, 8, 170, 128}},
                        RenderCase{"PreviewLargeRect", 192, 144, Rect{4, 2, 324, 242}}),
        testing::Values(PixelFormat::pf32bit, PixelFormat::pf24bit)),
    [](const testing::TestParamInfo<std::tuple<RenderCase, PixelFormat>>& info) {
        // The format is added because each rectangle runs with two of them and test names must be
        // unique.
        return std::string(std::get<0>(info.param).name) + "_" + FormatName(std::get<1>(info.param));
    });

TEST(RenderCutoutEmptyPictureTest, NoPictureYetGivesBlack) {
    TBitmap target(PixelFormat::pf32bit);
    target.SetSize(32, 24);
    target.FillRect(Rect{0, 0, 32, 24}, W);
    const TBitmap noPicture(PixelFormat::pf24bit);  // 0 x 0
    // One rectangle starts at the picture's corner, the other to the left of it and above; neither
    // has a picture pixel to show.
    for (const Rect& rect : {Rect{0, 0, 32, 24}, Rect{-5, -5, 27, 19}}) {
        Render(target, noPicture, rect);
        EXPECT_TRUE(PixelsAre(target, [](int, int) { return K; }));
    }
}

// Zoomed, the window shows the zoomed picture's pixels under it, partly off the picture.
TEST(RenderCutoutZoomedTest, ShowsTheZoomedPictureUnderTheWindow) {
    const graphics::PictureView view(Picture(), PictureWidth * 3 / 2, PictureHeight * 3 / 2,
                                     graphics::PictureView::Scaling::Smooth, PixelFormat::pf24bit);
    // The whole zoomed picture, 300 x 225, made in one piece as the reference for what the tiles
    // put together.
    const TBitmap whole = view.Piece(Rect{0, 0, view.Width(), view.Height()});
    graphics::ViewTiles tiles;
    tiles.SetView(view);
    // From 270 to 310 across, so 30 columns lie on the zoomed picture and the last 10 beyond its
    // right edge, where black is expected.
    const Rect rect{view.Width() - 30, 20, view.Width() + 10, 50};
    TBitmap target(PixelFormat::pf32bit);
    target.SetSize(40, 30);
    cutout::RenderCutout(target, tiles, rect);
    EXPECT_TRUE(PixelsAre(target, [&](int x, int y) { return x < 30 ? whole.Pixel(rect.Left + x, rect.Top + y) : K; }));
}

TEST(RenderCutoutEmptyPictureTest, EmptyTargetIsLeftEmpty) {
    // Never given a size. The rectangle is not empty, so a routine that fitted the target to it
    // would be caught.
    TBitmap target(PixelFormat::pf32bit);
    Render(target, Picture(), Rect{0, 0, 320, 240});
    EXPECT_TRUE(target.Empty());
}

}  // namespace
