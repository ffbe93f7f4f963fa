/*
 * Checks copying rectangles between bitmaps and changing a bitmap's pixel format, by painting
 * known colours, running one operation and comparing every pixel with a function that computes the
 * expected colour. The copy tests cover pairs of formats, equal palettes, the rounding of 16-bit
 * colour and rectangles that leave either picture. The format tests cover kept colours, the grey
 * ramp made when no palette exists, and a palette cut to a smaller format. Expected colours are
 * worked out from coordinates, so the sizes and offsets in those functions must follow the
 * rectangles and bitmaps of the test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

#include "BitmapTestSupport.h"
#include "graphics/Bitmap.h"

namespace {

using namespace testpics;
using graphics::Rect;

const PixelFormat AllFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                  PixelFormat::pf16bit, PixelFormat::pf24bit, PixelFormat::pf32bit};

// Gives a colour sure to differ from c: blue for red, red for everything else.
TColor Other(TColor c) { return c == R ? B : R; }

// The background uses two colours only, so that even a 1-bit target can hold it. (0, 0) is blue
// and (1, 0) red.
TColor Checker(int x, int y) { return (x + y) % 2 ? R : B; }

// ---- Copies between formats --------------------------------------------------------------------

class CopyBetweenFormatsTest : public testing::TestWithParam<std::tuple<PixelFormat, PixelFormat>> {};

// The pattern's columns 3..11 go to columns 6..14 one row down: the shift of 3 moves 1-bit
// pixels across byte boundaries and 4-bit ones from low to high nibbles. Every target pixel
// starts out a colour other than its expected one, so a pixel left unwritten shows.
TEST_P(CopyBetweenFormatsTest, CopiesColoursPixelForPixel) {
    const auto [from, to] = GetParam();
    // A 1-bit picture on either side can hold just two colours, so the whole pattern is limited to
    // two for that pair.
    const bool twoColours = from == PixelFormat::pf1bit || to == PixelFormat::pf1bit;
    const auto pattern = [twoColours](int x, int y) { return PatternAt(x, y, twoColours); };
    TBitmap source = MakeBitmap(from, PatternWidth, PatternHeight);
    Paint(source, pattern);
    // Proves the source right before the copy, so that a later mismatch points at CopyRect and not
    // at the setup.
    ASSERT_TRUE(PixelsAre(source, pattern));

    const Rect dst{6, 1, 15, 4}, src{3, 0, 12, 3};
    const auto expected = [&](int x, int y) {
        const bool inside = x >= dst.Left && x < dst.Right && y >= dst.Top && y < dst.Bottom;
        // Undoes the shift between the rectangles: target pixel (6, 1) expects source pixel (3,
        // 0). The 3 and 1 are dst.Left - src.Left and dst.Top - src.Top and must change with them.
        return inside ? pattern(x - 3, y - 1) : Checker(x, y);
    };
    // The target's palette is the source's reversed: indices must be translated, not copied.
    TBitmap target = MakeBitmap(to, 17, 5, true);
    // Only the inside of dst starts out wrong. Outside it the target already has its expected
    // colours, so a write past the rectangle's edges shows as well.
    Paint(target, [&](int x, int y) {
        const TColor want = expected(x, y);
        return x >= dst.Left && x < dst.Right && y >= dst.Top && y < dst.Bottom ? Other(want) : want;
    });

    target.CopyRect(dst, source, src);

    EXPECT_TRUE(PixelsAre(target, expected));
    EXPECT_TRUE(PixelsAre(source, pattern)) << "the source changed";
}

// Six formats on each side give 36 pairs, the six copies within one format included.
INSTANTIATE_TEST_SUITE_P(
    Formats, CopyBetweenFormatsTest, testing::Combine(testing::ValuesIn(AllFormats), testing::ValuesIn(AllFormats)),
    [](const testing::TestParamInfo<std::tuple<PixelFormat, PixelFormat>>& info) {
        return std::string(FormatName(std::get<0>(info.param))) + "_to_" + FormatName(std::get<1>(info.param));
    });

TEST(CopyRectTest, SamePaletteKeepsIndices) {
    // Two entries of one colour: a copy through colours would pick the first one.
    TBitmap source(PixelFormat::pf8bit);
    source.SetPalette(Quads({R, B, R}));
    source.SetSize(3, 1);
    source.Scanline(0)[0] = 2;
    source.Scanline(0)[1] = 1;
    source.Scanline(0)[2] = 0;
    TBitmap target(PixelFormat::pf8bit);
    target.SetPalette(source.Palette());
    target.SetSize(3, 1);
    target.CopyRect(Rect{0, 0, 3, 1}, source, Rect{0, 0, 3, 1});
    // Compares the stored bytes, since Pixel would give red for both index 0 and index 2 and hide
    // a changed index.
    EXPECT_EQ(target.Scanline(0)[0], 2);
    EXPECT_EQ(target.Scanline(0)[1], 1);
    EXPECT_EQ(target.Scanline(0)[2], 0);
}

struct QuantizeCase {
    TColor in, out;
};

void PrintTo(const QuantizeCase& c, std::ostream* os) { *os << ColorName(c.in); }

// 16-bit pixels keep the top five bits of each channel; reading spreads them back over 0..255.
class CopyTo16BitTest : public testing::TestWithParam<QuantizeCase> {};

// A channel of 100 keeps 100 >> 3 = 12, and the expected 99 is 12 * 8 + 12 / 4. In the same way 7
// drops to 0 and 248 rises to 255.
TEST_P(CopyTo16BitTest, KeepsFiveBitsAChannel) {
    TBitmap source(PixelFormat::pf24bit);
    source.SetSize(2, 1);
    source.FillRect(Rect{0, 0, 2, 1}, GetParam().in);
    TBitmap target(PixelFormat::pf16bit);
    target.SetSize(2, 1);
    target.CopyRect(Rect{0, 0, 2, 1}, source, Rect{0, 0, 2, 1});
    EXPECT_EQ(ColorName(target.Pixel(1, 0)), ColorName(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Colors, CopyTo16BitTest,
                         testing::Values(QuantizeCase{MakeColor(255, 132, 7), MakeColor(255, 132, 0)},
                                         QuantizeCase{MakeColor(8, 100, 200), MakeColor(8, 99, 206)},
                                         QuantizeCase{MakeColor(7, 7, 7), K},
                                         QuantizeCase{MakeColor(248, 248, 248), W},
                                         QuantizeCase{MakeColor(0x11, 0x22, 0x33), MakeColor(0x10, 0x21, 0x31)}));

// ---- Clipping ----------------------------------------------------------------------------------

struct ClipCase {
    // Becomes part of the test's name, so it must be unique and made of characters GoogleTest
    // accepts there.
    const char* name;
    // Both rectangles have the same size in each case, so the expected picture needs an offset but
    // no scaling.
    Rect dst, src;
};

// GoogleTest finds PrintTo through the namespace of its argument, so it must stay in the same one
// as the type.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class CopyClipTest : public testing::TestWithParam<std::tuple<ClipCase, PixelFormat>> {};

// Target pixels whose source pixel lies off the source, or that lie off the target, are not
// touched; the rest get their source pixel.
TEST_P(CopyClipTest, PartsOffEitherPictureAreSkipped) {
    const auto [c, to] = GetParam();
    TBitmap source = MakeBitmap(PixelFormat::pf32bit, 4, 3);
    Paint(source, [](int x, int y) { return PatternAt(x, y); });
    TBitmap target = MakeBitmap(to, 6, 5);
    Paint(target, Checker);

    target.CopyRect(c.dst, source, c.src);

    const Rect d = c.dst, s = c.src;
    // Maps each target pixel back to its source pixel. In BothOver, target (1, 3) comes from
    // source (0, 0), while (0, 3) would come from column -1 and keeps the background. What is
    // copied there is columns 1..4 of rows 3 and 4.
    EXPECT_TRUE(PixelsAre(target, [&](int x, int y) {
        if (x < d.Left || x >= d.Right || y < d.Top || y >= d.Bottom) return Checker(x, y);
        const int sx = x - d.Left + s.Left, sy = y - d.Top + s.Top;
        // 4 and 3 are the source's width and height from MakeBitmap above.
        if (sx < 0 || sy < 0 || sx >= 4 || sy >= 3) return Checker(x, y);
        return PatternAt(sx, sy);
    }));
}

INSTANTIATE_TEST_SUITE_P(
    Rects, CopyClipTest,
    testing::Combine(testing::Values(ClipCase{"SourceOverTopLeft", Rect{0, 0, 4, 3}, Rect{-2, -1, 2, 2}},
                                     ClipCase{"SourceOverBottomRight", Rect{1, 1, 5, 4}, Rect{2, 1, 6, 4}},
                                     ClipCase{"SourceFullyRight", Rect{0, 0, 4, 3}, Rect{10, 0, 14, 3}},
                                     ClipCase{"SourceFullyAbove", Rect{0, 0, 4, 3}, Rect{0, -5, 4, -2}},
                                     ClipCase{"TargetOverBottomRight", Rect{4, 3, 8, 6}, Rect{0, 0, 4, 3}},
                                     ClipCase{"TargetOverTopLeft", Rect{-1, -2, 3, 1}, Rect{0, 0, 4, 3}},
                                     ClipCase{"BothOver", Rect{-1, 3, 5, 7}, Rect{-2, 0, 4, 4}},
                                     ClipCase{"TargetFullyLeft", Rect{-6, 0, -2, 3}, Rect{0, 0, 4, 3}}),
                     // The same format copies rows whole; the others convert.
                     testing::Values(PixelFormat::pf32bit, PixelFormat::pf24bit, PixelFormat::pf4bit)),
    [](const testing::TestParamInfo<std::tuple<ClipCase, PixelFormat>>& info) {
        return std::string(std::get<0>(info.param).name) + "_" + FormatName(std::get<1>(info.param));
    });

// ---- Changing the pixel format -----------------------------------------------------------------

struct ConvertCase {
    PixelFormat from, to;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << FormatName(c.from) << "->" << FormatName(c.to); }

class SetPixelFormatTest : public testing::TestWithParam<ConvertCase> {};

// The palette has to be in place before painting and converting: without one, a palette format
// would get the grey ramp tested below and lose the pattern's colours.
TEST_P(SetPixelFormatTest, KeepsEveryColour) {
    const ConvertCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(c.from, PatternWidth, PatternHeight);
    // A true-colour picture keeps a palette it was given for a later palette format.
    if (bitmap.Palette().empty()) bitmap.SetPalette(PaletteFor(c.to));
    const auto pattern = [](int x, int y) { return PatternAt(x, y); };
    Paint(bitmap, pattern);

    bitmap.SetPixelFormat(c.to);

    EXPECT_EQ(bitmap.Format(), c.to);
    EXPECT_EQ(bitmap.Width(), PatternWidth);
    EXPECT_EQ(bitmap.Height(), PatternHeight);
    EXPECT_EQ(bitmap.Stride(), static_cast<int>(TBitmap::StrideFor(PatternWidth, c.to)));
    EXPECT_EQ(bitmap.BitsSize(), PatternHeight * TBitmap::StrideFor(PatternWidth, c.to));
    EXPECT_TRUE(PixelsAre(bitmap, pattern));
    // Going from 8 to 32 bits, for example, must drop the palette the source had.
    if (BitsPerPixel(c.to) > 8) {
        EXPECT_TRUE(bitmap.Palette().empty());
    }
}

// The full pattern is used here, not the two-colour one, so 1-bit formats do not take part.
INSTANTIATE_TEST_SUITE_P(
    Formats, SetPixelFormatTest,
    testing::Values(ConvertCase{PixelFormat::pf32bit, PixelFormat::pf24bit},
                    ConvertCase{PixelFormat::pf24bit, PixelFormat::pf32bit},
                    ConvertCase{PixelFormat::pf24bit, PixelFormat::pf16bit},
                    ConvertCase{PixelFormat::pf16bit, PixelFormat::pf24bit},
                    ConvertCase{PixelFormat::pf8bit, PixelFormat::pf32bit},
                    ConvertCase{PixelFormat::pf8bit, PixelFormat::pf4bit},
                    ConvertCase{PixelFormat::pf4bit, PixelFormat::pf8bit},
                    ConvertCase{PixelFormat::pf4bit, PixelFormat::pf24bit},
                    ConvertCase{PixelFormat::pf32bit, PixelFormat::pf8bit}));

// The ramp runs evenly from black to white. With 16 entries the step is 255 / 15 = 17, so 68 is
// entry 4; with 256 entries 77 is entry 77; with two there is only black or white.
struct RampCase {
    PixelFormat to;
    size_t entries;
    TColor grey;  // a colour on the ramp, kept exactly
};

void PrintTo(const RampCase& c, std::ostream* os) { *os << FormatName(c.to); }

class SetPixelFormatRampTest : public testing::TestWithParam<RampCase> {};

TEST_P(SetPixelFormatRampTest, PaletteFormatWithoutPaletteGetsAGreyRamp) {
    const RampCase& c = GetParam();
    TBitmap bitmap(PixelFormat::pf24bit);
    bitmap.SetSize(3, 1);
    bitmap.FillRect(Rect{0, 0, 1, 1}, W);
    bitmap.FillRect(Rect{1, 0, 2, 1}, c.grey);
    bitmap.SetPixelFormat(c.to);
    const auto& palette = bitmap.Palette();
    // Stops the test on a wrong size, as front() and back() on an empty palette would be
    // undefined.
    ASSERT_EQ(palette.size(), c.entries);
    EXPECT_EQ(palette.front(), Quad(K));
    EXPECT_EQ(palette.back(), Quad(W));
    EXPECT_EQ(ColorName(bitmap.Pixel(0, 0)), ColorName(W));
    EXPECT_EQ(ColorName(bitmap.Pixel(1, 0)), ColorName(c.grey));
    // This pixel was never painted: the test also relies on SetSize giving a black picture.
    EXPECT_EQ(ColorName(bitmap.Pixel(2, 0)), ColorName(K));
}

INSTANTIATE_TEST_SUITE_P(Formats, SetPixelFormatRampTest,
                         testing::Values(RampCase{PixelFormat::pf8bit, 256, MakeColor(77, 77, 77)},
                                         RampCase{PixelFormat::pf4bit, 16, MakeColor(68, 68, 68)},
                                         RampCase{PixelFormat::pf1bit, 2, K}));

// A 4-bit palette holds entries 0..15, so red at 1 survives and blue at 20 does not. The other
// entries are black, which leaves only black and red to choose from for the blue pixel.
TEST(SetPixelFormatPaletteTest, SmallerPaletteFormatKeepsTheEntriesItCanHold) {
    std::vector<RGBQuad> palette(256, Quad(K));
    palette[1] = Quad(R);
    palette[20] = Quad(B);
    TBitmap bitmap(PixelFormat::pf8bit);
    bitmap.SetPalette(palette);
    bitmap.SetSize(2, 1);
    bitmap.Scanline(0)[0] = 1;
    bitmap.Scanline(0)[1] = 20;
    bitmap.SetPixelFormat(PixelFormat::pf4bit);
    ASSERT_EQ(bitmap.Palette().size(), 16u);
    EXPECT_EQ(bitmap.Pixel(0, 0), R);
    // Blue is gone from the palette: its nearest remaining entry is black.
    EXPECT_EQ(bitmap.Pixel(1, 0), K);
}

}  // namespace
