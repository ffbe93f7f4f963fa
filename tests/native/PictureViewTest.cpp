#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "graphics/PictureView.h"
#include "graphics/Resample.h"
#include "graphics/Stretch.h"
#include "graphics/ViewTiles.h"
#include "view/ZoomSize.h"

using graphics::PictureView;
using graphics::PixelFormat;
using graphics::Rect;
using graphics::RGBQuad;
using graphics::TBitmap;

namespace {

// An asymmetric picture of every byte value, with a palette of as many colours as the format
// holds for the palette formats.
TBitmap Source(PixelFormat format, int width, int height, unsigned seed) {
    TBitmap b(format);
    const int bits = graphics::BitsPerPixel(format);
    if (bits <= 8) {
        std::vector<RGBQuad> palette(std::size_t(1) << bits);
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = RGBQuad{std::uint8_t(i * 37 + 11), std::uint8_t(255 - i * 13), std::uint8_t(i * 101 + seed), 0};
        b.SetPalette(palette);
    }
    b.SetSize(width, height);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.Scanline(y);
        for (std::size_t i = 0; i < graphics::TBitmap::StrideFor(width, format); ++i) row[i] = std::uint8_t(random());
    }
    return b;
}

// The whole zoomed picture as the zoom window has made it: the picture itself at 100 %, else
// resampled or stretched into a bitmap of the display's format.
TBitmap Whole(const TBitmap& source, int percent, PictureView::Scaling scaling, PixelFormat display) {
    const view::Size size = view::ZoomedSize(source.Width(), source.Height(), percent);
    const int width = size.Width, height = size.Height;
    if (percent == 100) {
        TBitmap same;
        same.Assign(source);
        return same;
    }
    if (scaling == PictureView::Scaling::Smooth) return graphics::ResampleLanczos(source, width, height);
    TBitmap scaled(display);
    scaled.SetSize(width, height);
    graphics::StretchNearest(scaled, source);
    return scaled;
}

::testing::AssertionResult SameAt(const TBitmap& whole, const TBitmap& piece, Rect rect) {
    if (piece.Width() != rect.Width() || piece.Height() != rect.Height() || piece.Format() != whole.Format())
        return ::testing::AssertionFailure() << "piece " << piece.Width() << "x" << piece.Height();
    const int bits = graphics::BitsPerPixel(whole.Format());
    for (int y = 0; y < rect.Height(); ++y) {
        if (bits >= 8) {
            const std::size_t bytes = std::size_t(bits / 8);
            if (std::memcmp(piece.Scanline(y), whole.Scanline(rect.Top + y) + rect.Left * bytes, rect.Width() * bytes) != 0)
                return ::testing::AssertionFailure() << "row " << y << " differs";
        } else {
            for (int x = 0; x < rect.Width(); ++x)
                if (piece.Pixel(x, y) != whole.Pixel(rect.Left + x, rect.Top + y))
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Any rectangle of the view holds, byte for byte, what the whole zoomed picture holds there: every
// magnification the slider reaches in a table of awkward ones, both ways of scaling, every pixel
// format, rectangles at random places and sizes, at the edges, and one pixel.
TEST(PictureView, AnyRectangleIsThatOfTheWholeZoomedPicture) {
    const int percents[] = {10, 13, 33, 50, 99, 100, 101, 150, 200};
    const PixelFormat formats[] = {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit,
                                   PixelFormat::pf16bit, PixelFormat::pf24bit, PixelFormat::pf32bit};
    std::mt19937 random(2026);
    for (const PixelFormat format : formats) {
        const TBitmap source = Source(format, 157, 93, unsigned(format));
        for (const int percent : percents)
            for (const auto scaling : {PictureView::Scaling::Nearest, PictureView::Scaling::Smooth}) {
                const view::Size size = view::ZoomedSize(source.Width(), source.Height(), percent);
                SCOPED_TRACE(std::to_string(graphics::BitsPerPixel(format)) + " bits at " + std::to_string(percent) +
                             (scaling == PictureView::Scaling::Smooth ? " %, smooth" : " %, nearest"));
                const TBitmap whole = Whole(source, percent, scaling, PixelFormat::pf24bit);
                const PictureView view = percent == 100 ? PictureView::Itself(source)
                                                        : PictureView(source, size.Width, size.Height, scaling,
                                                                      PixelFormat::pf24bit);
                ASSERT_EQ(view.Format(), whole.Format());
                std::vector<Rect> rects = {{0, 0, size.Width, size.Height},
                                           {size.Width - 1, size.Height - 1, size.Width, size.Height},
                                           {0, size.Height / 2, size.Width, size.Height / 2 + 1}};
                for (int i = 0; i < 6; ++i) {
                    const int left = int(random() % size.Width), top = int(random() % size.Height);
                    rects.push_back(Rect{left, top, left + 1 + int(random() % (size.Width - left)),
                                         top + 1 + int(random() % (size.Height - top))});
                }
                for (const Rect& r : rects) {
                    SCOPED_TRACE(std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) +
                                 "x" + std::to_string(r.Height()));
                    EXPECT_TRUE(SameAt(whole, view.Piece(r), r));
                }
            }
    }
}

// Nearest neighbour into a palette display keeps the display's palette, as the zoom window's
// stretch into a bitmap of the display's format does; a rectangle past the view is clipped.
TEST(PictureView, PalettesAndClipping) {
    const TBitmap source = Source(PixelFormat::pf24bit, 40, 30, 7);
    const PictureView view(source, 60, 45, PictureView::Scaling::Nearest, PixelFormat::pf8bit);
    const TBitmap whole = Whole(source, 150, PictureView::Scaling::Nearest, PixelFormat::pf8bit);
    EXPECT_EQ(view.Palette(), whole.Palette());
    const TBitmap piece = view.Piece(Rect{50, 40, 80, 90});
    EXPECT_TRUE(SameAt(whole, piece, Rect{50, 40, 60, 45}));
    EXPECT_TRUE(view.Piece(Rect{60, 0, 70, 10}).Empty());
    EXPECT_TRUE(PictureView().Piece(Rect{0, 0, 10, 10}).Empty());
}

// A zoom that happens to give the picture's own size is still a zoom, in the display's format, as
// the zoom window's stretch was; only the picture itself keeps its format. No view is wider or
// taller than a picture may be.
TEST(PictureView, OnlyThePictureItselfKeepsItsFormatAndSidesAreBounded) {
    const TBitmap source = Source(PixelFormat::pf8bit, 40, 30, 9);
    const PictureView same(source, 40, 30, PictureView::Scaling::Nearest, PixelFormat::pf24bit);
    EXPECT_FALSE(same.Unscaled());
    EXPECT_EQ(same.Format(), PixelFormat::pf24bit);
    const PictureView itself = PictureView::Itself(source);
    EXPECT_TRUE(itself.Unscaled());
    EXPECT_EQ(itself.Format(), PixelFormat::pf8bit);
    EXPECT_EQ(itself.Palette(), source.Palette());
    const TBitmap sameWhole = same.Piece(Rect{0, 0, 40, 30});
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{17, 11}})
        EXPECT_EQ(sameWhole.Pixel(x, y), source.Pixel(x, y)) << x << "," << y;
    for (const auto& [width, height] : {std::pair{TBitmap::MaxSide + 1, 10}, std::pair{10, TBitmap::MaxSide + 1}})
        EXPECT_THROW(PictureView(source, width, height, PictureView::Scaling::Smooth, PixelFormat::pf24bit),
                     base::OutOfResources);
    EXPECT_NO_THROW(PictureView(source, TBitmap::MaxSide, 10, PictureView::Scaling::Nearest, PixelFormat::pf24bit));
}

// Drawn through the tiles, any rectangle is what the view gives; the tiles never hold more than
// their budget, and a new view drops them all.
TEST(ViewTiles, GiveWhatTheViewGivesWithinTheirBudget) {
    const TBitmap source = Source(PixelFormat::pf24bit, 700, 500, 3);
    const std::size_t tileBytes = std::size_t(graphics::ViewTiles::TileSide) * graphics::ViewTiles::TileSide * 3;
    graphics::ViewTiles tiles(5 * tileBytes);
    std::mt19937 random(17);
    for (const auto& [percent, scaling] : {std::pair{200, PictureView::Scaling::Smooth}, std::pair{150, PictureView::Scaling::Nearest},
                                          std::pair{33, PictureView::Scaling::Smooth}}) {
        SCOPED_TRACE(percent);
        const view::Size size = view::ZoomedSize(source.Width(), source.Height(), percent);
        const PictureView view(source, size.Width, size.Height, scaling, PixelFormat::pf24bit);
        const TBitmap whole = view.Piece(Rect{0, 0, size.Width, size.Height});
        tiles.SetView(view);
        EXPECT_EQ(tiles.HeldBytes(), 0u);
        for (int i = 0; i < 12; ++i) {
            const int left = int(random() % size.Width), top = int(random() % size.Height);
            const Rect r{left, top, left + 1 + int(random() % std::min(600, size.Width - left)),
                         top + 1 + int(random() % std::min(400, size.Height - top))};
            TBitmap target(view.Format());
            target.SetSize(r.Width(), r.Height());
            tiles.Draw(target, r);
            EXPECT_TRUE(SameAt(whole, target, r));
            EXPECT_LE(tiles.HeldBytes(), 5 * tileBytes);
        }
    }
}

// Drawn at a place on a target, a rectangle that reaches past the view and past the target lands
// where it belongs, and the target's pixels around it stay: the cut-out window's case, partly off
// the picture, and its preview, smaller than the cut-out.
TEST(ViewTiles, DrawAtAPlaceClipsToTheViewAndTheTarget) {
    const TBitmap source = Source(PixelFormat::pf24bit, 300, 200, 4);
    for (const bool itself : {false, true}) {
        SCOPED_TRACE(itself ? "the picture itself" : "at 150 %");
        const PictureView view = itself ? PictureView::Itself(source)
                                        : PictureView(source, 450, 300, PictureView::Scaling::Smooth, PixelFormat::pf24bit);
        const TBitmap whole = view.Piece(Rect{0, 0, view.Width(), view.Height()});
        graphics::ViewTiles tiles;
        tiles.SetView(view);
        const Rect r{view.Width() - 50, -20, view.Width() + 30, 60};  // off the right and the top
        TBitmap target(PixelFormat::pf24bit);
        target.SetSize(70, 60);  // narrower and lower than r: its right and bottom are cut
        target.FillRect(Rect{0, 0, 70, 60}, graphics::clBlue);
        tiles.Draw(target, r, 5, 3);
        for (const auto& [x, y] : {std::pair{5, 23}, std::pair{54, 59}, std::pair{30, 40}})
            EXPECT_EQ(target.Pixel(x, y), whole.Pixel(r.Left + x - 5, r.Top + y - 3)) << x << "," << y;
        for (const auto& [x, y] : {std::pair{4, 30}, std::pair{55, 30}, std::pair{30, 22}, std::pair{69, 59}})
            EXPECT_EQ(target.Pixel(x, y), graphics::clBlue) << x << "," << y;
    }
}

// A piece large enough to be made by several threads, each a band of it, is still that of the
// whole picture, whichever instruction set the resampler takes.
TEST(PictureView, LargePiecesMadeInBandsAreThoseOfTheWhole) {
    const TBitmap source = Source(PixelFormat::pf32bit, 1200, 900, 5);
    for (const auto isa : {graphics::ResampleOptions::Isa::Plain, graphics::ResampleOptions::Isa::Best}) {
        const graphics::ResampleOptions options{isa, 2};
        const TBitmap whole = graphics::ResampleLanczos(source, 1800, 1350, options);
        const Rect rect{333, 211, 1333, 1011};
        EXPECT_TRUE(SameAt(whole, graphics::ResampleLanczosPart(source, 1800, 1350, rect, options), rect));
    }
}
