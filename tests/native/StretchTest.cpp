/*
 * Checks nearest-neighbour stretching by building small pictures with known pixels, stretching
 * them and reading the result back. The target's format and size are set before the stretch, and
 * these decide the conversion and the scale. Most checks compare colours at chosen pixels; the
 * last test compares raw rows. One-bit sources have a rule of their own when shrunk: the darker
 * colour wins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "graphics/Stretch.h"

using graphics::MakeColor;
using graphics::PixelFormat;
using graphics::TBitmap;
using graphics::TColor;

namespace {

// Each pixel its own colour: red from x, green from y.
TColor At(int x, int y) { return MakeColor(40 * x + 10, 40 * y + 10, 99); }

// Paints in 32 bits first and converts afterwards, so a caller gets the same colours in whichever
// format it asks for. The right and bottom edges of a rectangle are exclusive, so x to x + 1 fills
// a single pixel.
TBitmap Picture(int width, int height, PixelFormat format) {
    TBitmap b(PixelFormat::pf32bit);
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b.FillRect({x, y, x + 1, y + 1}, At(x, y));
    if (format != PixelFormat::pf32bit) b.SetPixelFormat(format);
    return b;
}

// The 32-bit default lets a test read the resulting colours without a target palette coming into
// it.
TBitmap Stretched(const TBitmap& source, int width, int height, PixelFormat format = PixelFormat::pf32bit) {
    TBitmap target(format);
    target.SetSize(width, height);
    graphics::StretchNearest(target, source);
    return target;
}

}  // namespace

TEST(StretchNearest, RepeatsOrDropsRowsAndColumnsWithoutBlending) {
    const struct {
        const char* Name;
        int Width, Height;
        // A target pixel x takes source pixel x * source width / target width, rounded down, and
        // rows work alike. From 3 wide to 5, x = 3 gives 9 / 5, so source column 1; from 3 to 2, x
        // = 1 gives 3 / 2, so column 1 again and column 2 is dropped.
        std::vector<std::vector<std::pair<int, int>>> Expected;  // source pixel of each target pixel
    } cases[] = {
        {"double", 6, 4, {{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}},
                          {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 0}},
                          {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}},
                          {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}}}},
        {"shrink width", 2, 2, {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}}},
        {"single", 1, 1, {{{0, 0}}}},
        {"odd", 5, 3, {{{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}},
                       {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {2, 0}},
                       {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}}}},
    };
    // Source and target share the format here, so both four-byte and three-byte pixels are
    // stretched without a conversion.
    for (PixelFormat format : {PixelFormat::pf32bit, PixelFormat::pf24bit}) {
        const TBitmap source = Picture(3, 2, format);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            const TBitmap target = Stretched(source, c.Width, c.Height, format);
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    EXPECT_EQ(target.Pixel(x, y), At(c.Expected[y][x].first, c.Expected[y][x].second))
                        << x << "," << y;
        }
    }
}

TEST(StretchNearest, ConvertsPaletteAndDeeperSourcesIntoTheTargetsFormat) {
    for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf16bit, PixelFormat::pf24bit}) {
        TBitmap source(PixelFormat::pf8bit);
        // Palette entries hold blue, green, red and a spare byte in that order, so {0, 0, 255, 0}
        // is red.
        source.SetPalette({{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}});  // red, blue, green
        source.SetSize(3, 1);
        source.Scanline(0)[0] = 0;
        source.Scanline(0)[1] = 1;
        source.Scanline(0)[2] = 2;
        // The 8-bit pass keeps its palette, so the stretch itself must look the colours up; the
        // other passes hand it pixels already converted.
        if (format != PixelFormat::pf8bit) source.SetPixelFormat(format);
        // Twice as wide and high: target columns 0 and 1 come from source column 0, 2 and 3 from
        // column 1, 4 and 5 from column 2, and both rows from the only one.
        const TBitmap target = Stretched(source, 6, 2);
        EXPECT_EQ(target.Pixel(0, 1), MakeColor(255, 0, 0));
        EXPECT_EQ(target.Pixel(3, 0), MakeColor(0, 0, 255));
        EXPECT_EQ(target.Pixel(5, 1), MakeColor(0, 255, 0));
    }
}

// Plain nearest sampling from 8 to 4 would read source columns 0, 2, 4 and 6 and lose a line at x
// = 3. The pixels that fall together must therefore be combined, with the darker colour kept.
TEST(StretchNearest, ShrinkingAOneBitPictureKeepsBlackLinesWhicheverEntryHoldsBlack) {
    const TColor black = MakeColor(0, 0, 0), white = MakeColor(255, 255, 255), navy = MakeColor(0, 0, 128),
                 yellow = MakeColor(255, 255, 0);
    const struct {
        std::vector<graphics::RGBQuad> palette;
        TColor line, ground;
    } cases[] = {
        {{{0, 0, 0, 0}, {255, 255, 255, 0}}, black, white},
        {{{255, 255, 255, 0}, {0, 0, 0, 0}}, black, white},
        {{{0, 255, 255, 0}, {128, 0, 0, 0}}, navy, yellow},  // the darker colour wins, not entry 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.line);
        TBitmap source(PixelFormat::pf1bit);
        // A one-bit pixel is just a palette index, so the palette has to be in place before the
        // fills turn colours into entries.
        source.SetPalette(c.palette);
        source.SetSize(8, 8);
        source.FillRect({0, 0, 8, 8}, c.ground);
        source.FillRect({3, 0, 4, 8}, c.line);  // a one-pixel column at x = 3
        source.FillRect({0, 5, 8, 6}, c.line);  // and a row at y = 5
        const TBitmap half = Stretched(source, 4, 4);
        for (int y = 0; y < 4; ++y) EXPECT_EQ(half.Pixel(1, y), c.line) << y;  // covers x 2..3
        for (int x = 0; x < 4; ++x) EXPECT_EQ(half.Pixel(x, 2), c.line) << x;  // covers y 4..5
        // These two corners cover source pixels 0..1 and 6..7 both ways, which neither line
        // touches, so the ground must not darken.
        EXPECT_EQ(half.Pixel(0, 0), c.ground);
        EXPECT_EQ(half.Pixel(3, 3), c.ground);
        // Enlarging repeats pixels as for colour pictures.
        const TBitmap twice = Stretched(source, 16, 16);
        EXPECT_EQ(twice.Pixel(6, 0), c.line);
        EXPECT_EQ(twice.Pixel(7, 0), c.line);
        // Column 8 comes from source column 4, just past the line, so the line is exactly two
        // pixels wide after doubling.
        EXPECT_EQ(twice.Pixel(8, 0), c.ground);
    }
}

TEST(StretchNearest, EmptyPicturesDrawNothing) {
    TBitmap empty;
    TBitmap target(PixelFormat::pf32bit);
    target.SetSize(3, 3);
    target.FillRect({0, 0, 3, 3}, MakeColor(9, 8, 7));
    // An empty source leaves the target's pixels as they were rather than clearing them, hence the
    // unusual fill colour.
    graphics::StretchNearest(target, empty);
    EXPECT_EQ(target.Pixel(1, 1), MakeColor(9, 8, 7));
    TBitmap none;
    // The other way round, an empty target isn't given the source's size.
    graphics::StretchNearest(none, Picture(2, 2, PixelFormat::pf32bit));
    EXPECT_TRUE(none.Empty());
}

// A 24-bit picture onto a 32-bit target (the usual display) gives, byte for byte with the fourth
// byte 0, the 24-bit stretch converted: shrinking and growing, up to the last pixel of a row.
TEST(StretchNearest, TwentyFourBitsOntoThirtyTwoAreTheConvertedStretch) {
    TBitmap source(PixelFormat::pf24bit);
    source.SetSize(301, 7);
    // The fill runs over the whole stride, so any padding after the 301 * 3 = 903 pixel bytes is
    // written as well. Neighbouring bytes differ by 7 and rows by 31, modulo 256, so a shifted
    // byte or a wrong row changes the result.
    for (int y = 0; y < 7; ++y)
        for (std::size_t i = 0; i < TBitmap::StrideFor(301, PixelFormat::pf24bit); ++i)
            source.Scanline(y)[i] = static_cast<std::uint8_t>(i * 7 + y * 31 + 5);
    // The sizes are an uneven shrink (301 to 150), an exact doubling, no scaling at all, and a
    // single pixel.
    for (const auto& [width, height] : {std::pair{150, 3}, std::pair{602, 14}, std::pair{301, 7}, std::pair{1, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const TBitmap direct = Stretched(source, width, height, PixelFormat::pf32bit);
        const TBitmap same = Stretched(source, width, height, PixelFormat::pf24bit);
        TBitmap converted(PixelFormat::pf32bit);
        converted.SetSize(width, height);
        // Both rectangles are the same size, so this copy changes the format and scales nothing.
        converted.CopyRect({0, 0, width, height}, same, {0, 0, width, height});
        for (int y = 0; y < height; ++y)
            EXPECT_EQ(std::memcmp(direct.Scanline(y), converted.Scanline(y), std::size_t(width) * 4), 0) << "row " << y;
    }
}
