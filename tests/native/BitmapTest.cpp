/*
 * Exercises TBitmap through its public calls and checks the results both as raw bytes and as
 * colours read back with Pixel. Most tests follow one path: construct with a format, set the
 * palette, set the size, which zeroes the pixels, then fill, copy or write bytes and compare.
 * Parameterised suites run the same body over formats, sizes or rectangles. Handlers that count
 * changes are attached after the set-up, so only the call under test is counted. The tests share
 * one piece of state, the static DefaultPalette, which is expected to be empty except inside the
 * last test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "BitmapTestSupport.h"
#include "base/Exception.h"
#include "graphics/Bitmap.h"

namespace {

using namespace testpics;
using graphics::CopyMode;
using graphics::Rect;

// A colour whose three channels differ, so a swap of any two shows.
constexpr TColor C = MakeColor(0x11, 0x22, 0x33);

// ---- Size and storage ------------------------------------------------------------------------

struct StrideCase {
    PixelFormat format;
    int width;
    int stride;
};

void PrintTo(const StrideCase& c, std::ostream* os) { *os << FormatName(c.format) << " x" << c.width; }

class BitmapStrideTest : public testing::TestWithParam<StrideCase> {};

// The stride is the row's bits rounded up to a multiple of 32, in bytes. Five 24-bit pixels take
// 120 bits, which round up to 128, or 16 bytes.
TEST_P(BitmapStrideTest, RowsArePaddedToFourBytes) {
    const StrideCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(c.format, c.width, 3);
    EXPECT_EQ(bitmap.Format(), c.format);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), 3);
    EXPECT_EQ(bitmap.Stride(), c.stride);
    EXPECT_EQ(TBitmap::StrideFor(c.width, c.format), static_cast<std::uint64_t>(c.stride));
    ASSERT_EQ(bitmap.BitsSize(), static_cast<size_t>(3 * c.stride));
    const std::vector<std::uint8_t> zero(bitmap.BitsSize(), 0);
    // Compares the whole block, so the padding at the end of each row must be zero too, not just
    // the pixels.
    EXPECT_EQ(std::memcmp(bitmap.Bits(), zero.data(), zero.size()), 0);
    EXPECT_EQ(bitmap.Palette(), PaletteFor(c.format));
}

// The widths sit on both sides of a boundary where it matters: 32 one-bit pixels fill four bytes
// exactly, and the 33rd opens another four. Likewise three 8-bit pixels fit in 4 bytes, while five
// need 8.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapStrideTest,
    testing::Values(StrideCase{PixelFormat::pf1bit, 1, 4}, StrideCase{PixelFormat::pf1bit, 7, 4},
                    StrideCase{PixelFormat::pf1bit, 32, 4}, StrideCase{PixelFormat::pf1bit, 33, 8},
                    StrideCase{PixelFormat::pf4bit, 1, 4}, StrideCase{PixelFormat::pf4bit, 7, 4},
                    StrideCase{PixelFormat::pf4bit, 9, 8}, StrideCase{PixelFormat::pf8bit, 1, 4},
                    StrideCase{PixelFormat::pf8bit, 3, 4}, StrideCase{PixelFormat::pf8bit, 5, 8},
                    StrideCase{PixelFormat::pf16bit, 1, 4}, StrideCase{PixelFormat::pf16bit, 3, 8},
                    StrideCase{PixelFormat::pf16bit, 5, 12}, StrideCase{PixelFormat::pf24bit, 1, 4},
                    StrideCase{PixelFormat::pf24bit, 3, 12}, StrideCase{PixelFormat::pf24bit, 5, 16},
                    StrideCase{PixelFormat::pf24bit, 7, 24}, StrideCase{PixelFormat::pf32bit, 1, 4},
                    StrideCase{PixelFormat::pf32bit, 7, 28}));

// Where one pixel lands in the DIB block: rows bottom-up, B,G,R byte order, 5-5-5 words with red
// on top, the leftmost of several small pixels in a byte's high bits.
struct LayoutCase {
    // The bytes field holds what the single painted pixel leaves in memory, starting offsetInRow
    // bytes into its row; everything else in the block is expected to be zero.
    PixelFormat format;
    std::vector<RGBQuad> palette;
    int offsetInRow;  // of pixel (3, 0) in a 5-pixel row
    std::vector<std::uint8_t> bytes;
    TColor readBack;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << FormatName(c.format); }

class BitmapLayoutTest : public testing::TestWithParam<LayoutCase> {};

// Paints one pixel and compares the entire block, so a stray write into padding or another row
// shows as well. This relies on black being entry 0 of each palette used here, so that untouched
// zero bytes also read as K.
TEST_P(BitmapLayoutTest, PixelIsStoredWhereTheDeviceReadsIt) {
    const LayoutCase& c = GetParam();
    TBitmap bitmap(c.format);
    bitmap.SetPalette(c.palette);
    bitmap.SetSize(5, 3);
    bitmap.FillRect(Rect{3, 0, 4, 1}, C);

    // The top row is the last one in memory.
    EXPECT_EQ(bitmap.Scanline(0), bitmap.Bits() + 2 * bitmap.Stride());
    EXPECT_EQ(bitmap.Scanline(2), bitmap.Bits());
    std::vector<std::uint8_t> expected(bitmap.BitsSize(), 0);
    // The painted row is the top one and so comes third in memory. At 24 bits the stride is 16 and
    // the offset 9, which puts the blue byte at 2 * 16 + 9 = 41.
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + 2 * bitmap.Stride() + c.offsetInRow);
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()), expected);

    // Only the 16-bit case reads back a colour other than C. Each channel keeps its top five bits,
    // and reading fills the low three from the highest of those: 0x22 is stored as 4 and comes
    // back as 4 * 8 + 1 = 0x21.
    EXPECT_EQ(ColorName(bitmap.Pixel(3, 0)), ColorName(c.readBack));
    EXPECT_EQ(bitmap.Pixel(3, 2), K);
    // In the 4-bit and 1-bit formats this neighbour shares a byte with the painted pixel, so it
    // would show a fill that overwrites the whole byte.
    EXPECT_EQ(bitmap.Pixel(2, 0), K);
}

// In the small formats, pixel 3 is the low half of byte 1 at 4 bits, hence 0x02, and the fourth
// bit from the top at 1 bit: 0x80 >> 3 = 0x10.
INSTANTIATE_TEST_SUITE_P(
    Formats, BitmapLayoutTest,
    testing::Values(LayoutCase{PixelFormat::pf32bit, {}, 12, {0x33, 0x22, 0x11, 0x00}, C},
                    LayoutCase{PixelFormat::pf24bit, {}, 9, {0x33, 0x22, 0x11}, C},
                    // 5-5-5: red 2, green 4, blue 6 -> 0x0886, little-endian.
                    LayoutCase{PixelFormat::pf16bit, {}, 6, {0x86, 0x08}, MakeColor(0x10, 0x21, 0x31)},
                    LayoutCase{PixelFormat::pf8bit, Quads({K, B, C}), 3, {0x02}, C},
                    LayoutCase{PixelFormat::pf4bit, Quads({K, B, C}), 1, {0x02}, C},
                    LayoutCase{PixelFormat::pf1bit, Quads({K, C}), 0, {0x10}, C}));

// Calling SetSize with the current size still clears the pixels, so it must not return early. The
// pattern is painted first so that leftovers would be seen.
TEST(BitmapSetSizeTest, SameSizeClearsPixelsAndKeepsFormatAndPalette) {
    TBitmap bitmap = MakeBitmap(PixelFormat::pf8bit, 3, 2);
    Paint(bitmap, [](int x, int y) { return PatternAt(x, y); });
    bitmap.SetSize(3, 2);
    EXPECT_EQ(bitmap.Format(), PixelFormat::pf8bit);
    EXPECT_EQ(bitmap.Palette(), PaletteFor(PixelFormat::pf8bit));
    // Index 0 of the 8-bit test palette is white.
    EXPECT_TRUE(PixelsAre(bitmap, [](int, int) { return W; }));
}

struct BadSize {
    const char* name;
    PixelFormat format;
    int width, height;
};

void PrintTo(const BadSize& c, std::ostream* os) { *os << c.name; }

class BitmapBadSizeTest : public testing::TestWithParam<BadSize> {};

// A refused size must leave no trace: the checks and the allocation have to succeed before any
// member changes or OnChange is called. The one red pixel shows that the old block survived with
// its contents.
TEST_P(BitmapBadSizeTest, FailsAndLeavesTheBitmapAsItWas) {
    const BadSize& c = GetParam();
    TBitmap bitmap(c.format);
    bitmap.SetSize(3, 2);
    bitmap.FillRect(Rect{1, 0, 2, 1}, R);
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };

    EXPECT_THROW(bitmap.SetSize(c.width, c.height), base::OutOfResources);

    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.Stride(), static_cast<int>(TBitmap::StrideFor(3, c.format)));
    EXPECT_EQ(bitmap.BitsSize(), 2 * TBitmap::StrideFor(3, c.format));
    EXPECT_EQ(bitmap.Pixel(1, 0), R);
    EXPECT_EQ(bitmap.Pixel(0, 0), K);
    EXPECT_EQ(changes, 0);
}

// The first two cases break the side limit alone: 65501 x 1 at 32 bits is only 262,004 bytes. The
// two JustOver cases keep both sides within the limit, so only the check on total bytes can refuse
// them: 262,000 * 2050 makes 537,100,000.
INSTANTIATE_TEST_SUITE_P(
    Sizes, BitmapBadSizeTest,
    testing::Values(BadSize{"WidthBeyondMaxSide", PixelFormat::pf32bit, TBitmap::MaxSide + 1, 1},
                    BadSize{"HeightBeyondMaxSide", PixelFormat::pf32bit, 1, TBitmap::MaxSide + 1},
                    BadSize{"NegativeWidth", PixelFormat::pf24bit, -1, 1},
                    BadSize{"NegativeHeight", PixelFormat::pf24bit, 1, -1},
                    // 65500 * 4 bytes * 2050 rows is just over the pixel block limit.
                    BadSize{"JustOverPixelBytes32", PixelFormat::pf32bit, TBitmap::MaxSide, 2050},
                    // 196500 bytes a row * 2733 rows is just over it too.
                    BadSize{"JustOverPixelBytes24", PixelFormat::pf24bit, TBitmap::MaxSide, 2733},
                    // Wraps to a small number in 32-bit arithmetic.
                    BadSize{"HugeSquare", PixelFormat::pf32bit, TBitmap::MaxSide, TBitmap::MaxSide}),
    [](const testing::TestParamInfo<BadSize>& info) { return std::string(info.param.name); });

// The counterpart of the refused sizes: a side of exactly MaxSide must pass, as a width and as a
// height. At 8 bits a row of 65500 bytes is already a multiple of four, so the stride equals the
// width.
TEST(BitmapSetSizeTest, LongestSideIsAllowed) {
    TBitmap bitmap(PixelFormat::pf8bit);
    ASSERT_NO_THROW(bitmap.SetSize(TBitmap::MaxSide, 1));
    EXPECT_EQ(bitmap.Stride(), 65500);
    ASSERT_NO_THROW(bitmap.SetSize(1, TBitmap::MaxSide));
    EXPECT_EQ(bitmap.Height(), TBitmap::MaxSide);
}

// ---- Change notification and copies ------------------------------------------------------------

struct ChangeCase {
    const char* name;
    std::function<void(TBitmap&)> change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class BitmapOnChangeTest : public testing::TestWithParam<ChangeCase> {};

// Asks for at least one report, not exactly one, so an operation built from several reporting
// steps passes too.
TEST_P(BitmapOnChangeTest, EveryChangeIsReported) {
    TBitmap bitmap(PixelFormat::pf32bit);
    bitmap.SetSize(4, 3);
    int changes = 0;
    bitmap.OnChange = [&] { ++changes; };
    GetParam().change(bitmap);
    EXPECT_GE(changes, 1);
}

// SetSizeSame belongs here although the dimensions stay the same, since the call clears the
// pixels. The Blackness case passes an empty source, which must not keep the target from being
// painted and reported.
INSTANTIATE_TEST_SUITE_P(
    Changes, BitmapOnChangeTest,
    testing::Values(
        ChangeCase{"SetSizeSame", [](TBitmap& b) { b.SetSize(4, 3); }},
        ChangeCase{"SetSizeOther", [](TBitmap& b) { b.SetSize(5, 1); }},
        ChangeCase{"SetPixelFormat", [](TBitmap& b) { b.SetPixelFormat(PixelFormat::pf24bit); }},
        ChangeCase{"SetPalette", [](TBitmap& b) { b.SetPalette(Quads({R, B})); }},
        ChangeCase{"Assign", [](TBitmap& b) { b.Assign(MakeBitmap(PixelFormat::pf8bit, 2, 2)); }},
        ChangeCase{"FillRect", [](TBitmap& b) { b.FillRect(Rect{1, 1, 2, 2}, R); }},
        ChangeCase{"CopyRect",
                   [](TBitmap& b) { b.CopyRect(Rect{0, 0, 2, 2}, MakeBitmap(PixelFormat::pf24bit, 2, 2), Rect{0, 0, 2, 2}); }},
        ChangeCase{"Blackness", [](TBitmap& b) { b.CopyRect(Rect{0, 0, 2, 2}, TBitmap(), Rect{}, CopyMode::Blackness); }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(BitmapAssignTest, CopiesFormatPaletteAndPixelsAndKeepsOwnHandler) {
    TBitmap source = MakeBitmap(PixelFormat::pf4bit, 3, 2);
    Paint(source, [](int x, int y) { return PatternAt(x, y); });
    int sourceChanges = 0, targetChanges = 0;
    source.OnChange = [&] { ++sourceChanges; };
    TBitmap target(PixelFormat::pf32bit);
    // Size and format both differ from the source, so anything Assign failed to take over would be
    // seen below.
    target.SetSize(5, 5);
    target.OnChange = [&] { ++targetChanges; };

    target.Assign(source);

    EXPECT_EQ(target.Format(), PixelFormat::pf4bit);
    EXPECT_EQ(target.Width(), 3);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.Stride(), 4);
    EXPECT_EQ(target.Palette(), PaletteFor(PixelFormat::pf4bit));
    EXPECT_TRUE(PixelsAre(target, [](int x, int y) { return PatternAt(x, y); }));
    // Exactly one report, although format, palette, size and pixels all change: listeners must not
    // be called while the bitmap is half assigned.
    EXPECT_EQ(targetChanges, 1);
    EXPECT_EQ(sourceChanges, 0);

    // Later changes of the copy are its own.
    target.FillRect(Rect{0, 0, 3, 2}, K);
    // The second report comes from the fill. Had Assign brought the source's handler along, this
    // fill would have raised sourceChanges instead.
    EXPECT_EQ(targetChanges, 2);
    EXPECT_EQ(sourceChanges, 0);
    EXPECT_TRUE(PixelsAre(source, [](int x, int y) { return PatternAt(x, y); }));
}

// ---- Filling -----------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    Rect rect;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

const PixelFormat AllFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                  PixelFormat::pf16bit, PixelFormat::pf24bit, PixelFormat::pf32bit};

// Runs the 7 rectangles in each of the 6 formats.
class BitmapFillClipTest : public testing::TestWithParam<std::tuple<PixelFormat, FillCase>> {};

TEST_P(BitmapFillClipTest, FillsOnlyThePartInsideThePicture) {
    const auto [format, c] = GetParam();
    // 7 wide: the small formats' rows end inside a byte.
    TBitmap bitmap = MakeBitmap(format, 7, 4);
    // Blue and red are the two colours that the 1-bit test palette holds, so one expectation
    // serves all formats without rounding to a nearest colour.
    bitmap.FillRect(Rect{0, 0, 7, 4}, B);
    bitmap.FillRect(c.rect, R);
    const Rect r = c.rect;
    // Rectangles are half-open: Left and Top are inside, Right and Bottom are not. The same test
    // covers the inverted rectangle, because no x is both at least 5 and below 1, so nothing may
    // turn red.
    EXPECT_TRUE(PixelsAre(bitmap, [r](int x, int y) {
        return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom ? R : B;
    }));
}

// OverTopRight is cut to columns 3 to 6 of rows 0 and 1, and OverLeftBottom to columns 0 and 1 of
// rows 2 and 3. OddColumnOnly touches just the low half of a byte at 4 bits, where column 4 in the
// high half must stay blue.
INSTANTIATE_TEST_SUITE_P(
    Rects, BitmapFillClipTest,
    testing::Combine(testing::ValuesIn(AllFormats),
                     testing::Values(FillCase{"Inside", Rect{1, 1, 4, 3}},
                                     FillCase{"OverTopRight", Rect{3, -1, 9, 2}},
                                     FillCase{"OverLeftBottom", Rect{-4, 2, 2, 10}},
                                     FillCase{"OddColumnOnly", Rect{5, 0, 6, 4}},
                                     FillCase{"Everything", Rect{-1, -1, 100, 100}},
                                     FillCase{"RightOfPicture", Rect{7, 0, 9, 4}},
                                     FillCase{"Inverted", Rect{5, 3, 1, 1}})),
    [](const testing::TestParamInfo<std::tuple<PixelFormat, FillCase>>& info) {
        return std::string(FormatName(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

struct NearestCase {
    PixelFormat format;
    std::vector<RGBQuad> palette;
    TColor color;
    TColor expected;
};

void PrintTo(const NearestCase& c, std::ostream* os) {
    *os << FormatName(c.format) << " " << ColorName(c.color);
}

const TColor DarkRed = MakeColor(200, 0, 0), DarkBlue = MakeColor(0, 0, 200);

// Filling with, or copying from true colour, a colour the palette lacks takes its nearest entry.
class BitmapNearestColorTest : public testing::TestWithParam<NearestCase> {};

// Takes the colour in by two routes, FillRect and a CopyRect from a 32-bit picture, and expects
// the same entry from both, so the two cannot drift apart in how they match colours.
TEST_P(BitmapNearestColorTest, PaletteFormatsTakeTheNearestEntry) {
    const NearestCase& c = GetParam();
    TBitmap filled(c.format);
    filled.SetPalette(c.palette);
    filled.SetSize(3, 2);
    filled.FillRect(Rect{0, 0, 3, 2}, c.color);
    EXPECT_TRUE(PixelsAre(filled, [&](int, int) { return c.expected; }));

    TBitmap source(PixelFormat::pf32bit);
    source.SetSize(3, 2);
    source.FillRect(Rect{0, 0, 3, 2}, c.color);
    TBitmap copied(c.format);
    copied.SetPalette(c.palette);
    copied.SetSize(3, 2);
    copied.CopyRect(Rect{0, 0, 3, 2}, source, Rect{0, 0, 3, 2});
    EXPECT_TRUE(PixelsAre(copied, [&](int, int) { return c.expected; }));
}

// Grey 100 differs by 100 in every channel from K, DarkRed and DarkBlue alike, so expecting K
// means that the earliest entry wins a tie. In the last case the exact match sits at index 16,
// which four bits would cut to 0; red is the nearest of the 16 entries a pixel can name.
INSTANTIATE_TEST_SUITE_P(
    Colors, BitmapNearestColorTest,
    testing::Values(
        NearestCase{PixelFormat::pf8bit, Quads({K, DarkRed, DarkBlue, W}), MakeColor(250, 30, 10), DarkRed},
        NearestCase{PixelFormat::pf8bit, Quads({K, DarkRed, DarkBlue, W}), MakeColor(10, 20, 240), DarkBlue},
        NearestCase{PixelFormat::pf8bit, Quads({K, DarkRed, DarkBlue, W}), MakeColor(100, 100, 100), K},
        NearestCase{PixelFormat::pf8bit, Quads({K, DarkRed, DarkBlue, W}), MakeColor(180, 180, 170), W},
        NearestCase{PixelFormat::pf4bit, Quads({W, DarkBlue, K, DarkRed}), MakeColor(250, 30, 10), DarkRed},
        NearestCase{PixelFormat::pf4bit, Quads({W, DarkBlue, K, DarkRed}), MakeColor(10, 20, 240), DarkBlue},
        NearestCase{PixelFormat::pf1bit, Quads({K, W}), MakeColor(100, 100, 100), K},
        NearestCase{PixelFormat::pf1bit, Quads({K, W}), MakeColor(200, 200, 200), W},
        NearestCase{PixelFormat::pf1bit, Quads({W, K}), R, K},
        // A palette may be longer than the format addresses: only the entries a pixel can
        // name are candidates, or a far entry's index would be cut to a wrong one.
        NearestCase{PixelFormat::pf1bit, Quads({K, R, W}), W, R},
        NearestCase{PixelFormat::pf4bit,
                    Quads({K, R, G, B, K, K, K, K, K, K, K, K, K, K, K, K, MakeColor(255, 200, 0)}),
                    MakeColor(255, 200, 0), R}));

// ---- Reading -----------------------------------------------------------------------------------

struct IndexCase {
    const char* name;
    PixelFormat format;
    std::vector<RGBQuad> palette;
    std::vector<std::uint8_t> row;
    TColor first, second;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class BitmapPaletteIndexTest : public testing::TestWithParam<IndexCase> {};

// Guards the palette lookup against indices past its end, which must give black rather than read
// beyond the table.
TEST_P(BitmapPaletteIndexTest, IndexBeyondThePaletteReadsBlack) {
    const IndexCase& c = GetParam();
    TBitmap bitmap(c.format);
    bitmap.SetPalette(c.palette);
    bitmap.SetSize(2, 1);
    // Written as raw bytes because FillRect picks an existing palette entry and so could not
    // produce an index out of range.
    std::copy(c.row.begin(), c.row.end(), bitmap.Scanline(0));
    EXPECT_EQ(bitmap.Pixel(0, 0), c.first);
    EXPECT_EQ(bitmap.Pixel(1, 0), c.second);
}

// In FourBit, 0x1F holds index 1, blue, then index 15, past the three entries. In OneBit, 0x40 is
// the bits 0 and 1, and the second points past the single entry. EightBitNoPalette depends on
// DefaultPalette being empty; otherwise the bitmap would fall back to it.
INSTANTIATE_TEST_SUITE_P(
    Indices, BitmapPaletteIndexTest,
    testing::Values(IndexCase{"EightBit", PixelFormat::pf8bit, Quads({R, B}), {0x01, 0x05}, B, K},
                    IndexCase{"EightBitTopIndex", PixelFormat::pf8bit, Quads({R, B}), {0x00, 0xFF}, R, K},
                    IndexCase{"EightBitNoPalette", PixelFormat::pf8bit, {}, {0x00, 0x00}, K, K},
                    IndexCase{"FourBit", PixelFormat::pf4bit, Quads({R, B, G}), {0x1F}, B, K},
                    IndexCase{"OneBit", PixelFormat::pf1bit, Quads({R}), {0x40}, R, K}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// The fourth byte is set to 0xFF and must not leak into the colour, neither when Pixel reads it
// nor when CopyRect converts the row to 24 bits.
TEST(BitmapPixelTest, UnusedByteOf32BitPixelsIsIgnored) {
    TBitmap bitmap(PixelFormat::pf32bit);
    bitmap.SetSize(1, 1);
    const std::uint8_t bytes[] = {0x33, 0x22, 0x11, 0xFF};
    std::memcpy(bitmap.Scanline(0), bytes, 4);
    EXPECT_EQ(bitmap.Pixel(0, 0), C);
    TBitmap copy(PixelFormat::pf24bit);
    copy.SetSize(1, 1);
    copy.CopyRect(Rect{0, 0, 1, 1}, bitmap, Rect{0, 0, 1, 1});
    EXPECT_EQ(copy.Pixel(0, 0), C);
}

TEST(BitmapPixelTest, OutsideThePictureReadsBlack) {
    TBitmap bitmap(PixelFormat::pf24bit);
    bitmap.SetSize(2, 2);
    bitmap.FillRect(Rect{0, 0, 2, 2}, W);
    // One step past each of the four edges. The picture is all white, so a black result cannot
    // have come from a neighbouring pixel.
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{2, 0}, std::pair{0, 2}})
        EXPECT_EQ(bitmap.Pixel(x, y), K) << x << "," << y;
    // A bitmap that was never given a size has no pixels, so even (0, 0) lies outside it.
    EXPECT_EQ(TBitmap(PixelFormat::pf8bit).Pixel(0, 0), K);
}

// ---- Blackness ---------------------------------------------------------------------------------

TEST(BitmapBlacknessTest, PaintsTheClippedRectangleBlackWithoutReadingTheSource) {
    for (const PixelFormat format : AllFormats) {
        SCOPED_TRACE(FormatName(format));
        TBitmap bitmap(format);
        // Black is entry 1 here, not 0, so a Blackness that merely zeroed the bytes would paint
        // the palette formats white.
        bitmap.SetPalette(Quads({W, K}));
        bitmap.SetSize(4, 3);
        bitmap.FillRect(Rect{0, 0, 4, 3}, W);
        // The source is empty and its rectangle of another size: neither matters.
        bitmap.CopyRect(Rect{-1, 1, 2, 5}, TBitmap(), Rect{0, 0, 1, 1}, CopyMode::Blackness);
        // The rectangle from (-1, 1) to (2, 5) is cut to columns 0 and 1 of rows 1 and 2 in this 4
        // x 3 picture.
        EXPECT_TRUE(PixelsAre(bitmap, [](int x, int y) { return x < 2 && y >= 1 ? K : W; }));
    }
}

// The dark grey stands between the other two entries, so taking simply the first or the last would
// fail. Red is further from black, as its one bright channel is 255 away.
TEST(BitmapBlacknessTest, PaletteWithoutBlackTakesTheDarkestEntry) {
    const TColor dark = MakeColor(30, 30, 30);
    TBitmap bitmap(PixelFormat::pf8bit);
    bitmap.SetPalette(Quads({W, dark, R}));
    bitmap.SetSize(2, 2);
    bitmap.CopyRect(Rect{0, 0, 2, 2}, bitmap, Rect{0, 0, 2, 2}, CopyMode::Blackness);
    EXPECT_TRUE(PixelsAre(bitmap, [&](int, int) { return dark; }));
}

}  // namespace

// On palette displays new palette bitmaps start with the display's palette, and a picture
// without a palette of its own falls back to it, so drawing never collapses to one colour.
TEST(BitmapDefaultPalette, NewAndEmptiedPaletteBitmapsTakeTheDefaultPalette) {
    // The entries are in B, G, R order, so the second one is red.
    const std::vector<graphics::RGBQuad> display = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    // Must be set before the bitmaps are constructed, since a new palette bitmap takes it over at
    // that point.
    graphics::TBitmap::DefaultPalette = display;
    graphics::TBitmap fresh(graphics::PixelFormat::pf8bit);
    graphics::TBitmap deep(graphics::PixelFormat::pf24bit);
    fresh.SetSize(2, 1);
    fresh.FillRect({0, 0, 1, 1}, graphics::MakeColor(250, 10, 0));
    const graphics::TColor drawn = fresh.Pixel(0, 0);
    // Setting an empty palette on a palette format brings the default back instead of leaving no
    // colours at all.
    fresh.SetPalette({});
    const std::vector<graphics::RGBQuad> afterEmptying = fresh.Palette();
    // The default is static and would carry over into other tests in the same process, such as the
    // one expecting black from a bitmap without a palette. The results needed below were therefore
    // saved first.
    graphics::TBitmap::DefaultPalette.clear();
    EXPECT_EQ(drawn, graphics::MakeColor(255, 0, 0));  // the nearest of the display's colours
    EXPECT_EQ(afterEmptying, display);
    // The default applies to palette formats only: the 24-bit bitmap was constructed while it was
    // set and still has none.
    EXPECT_TRUE(deep.Palette().empty());
}
