/*
 * Checks graphics::ReadBmp by building BMP files in memory, reading them into a TBitmap and
 * comparing the size, pixel format, palette and pixels with what the file was built from. Pictures
 * are written as rows of colour letters; the same letters are encoded into the file and later
 * serve as the expected pixels. The parameterised suites run one test body over a table of named
 * cases, from valid layouts through cut or oversized data to headers that must be refused. A
 * replaced global operator new records the largest allocation, and the tests that limit memory
 * zero that record and switch tracking on around the read.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "base/Exception.h"
#include "graphics/BmpReader.h"

// The largest single allocation while tracking is on: hostile headers must fail, or read a
// small picture, without asking for memory their sizes claim.
namespace {
// Off by default, so that allocations by the test framework and by the builders of the files do
// not count.
std::atomic<bool> trackAllocations{false};
// Only ever grows while tracking is on, so a test must set it to 0 before it measures, or it would
// see the peak of an earlier test.
std::atomic<std::size_t> largestAllocation{0};
}  // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"  // new and delete below pair malloc and free
#endif
// Replaces the allocation function for the whole test program, so allocations made inside the
// reader and in standard containers using the default allocator pass through here too. It must not
// allocate with new itself, or it would call itself without end.
void* operator new(std::size_t size) {
    if (trackAllocations.load(std::memory_order_relaxed) && size > largestAllocation.load(std::memory_order_relaxed))
        largestAllocation.store(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a lack of memory; asking for one byte
    // gives a zero-sized new the unique non-null pointer that C++ requires.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free; the
// sized form below is replaced too, because the compiler may call either one.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace testpics;
using bmpfile::Bmp;
using bmpfile::Bytes;
using bmpfile::Header;
using bmpfile::Rows;
using Masks = std::array<std::uint32_t, 3>;

// The failure tests compare these three texts with what() for equality, so a change of wording or
// of source encoding on one side alone breaks them.
const std::string BadImage = "ビットマップイメージが不正です";
const std::string ReadError = "ストリームからの読み込みエラー";
const std::string NoResources = "システム リソースが足りません";

// An exception from the reader passes straight through to the test. The starting format matters
// only as something the reader has to replace: the depth tests start from 24 bits and expect
// formats from 1 to 32 bits.
TBitmap Read(const Bytes& file, PixelFormat initial = PixelFormat::pf24bit) {
    TBitmap bitmap(initial);
    graphics::ReadBmp(file.data(), file.size(), bitmap);
    return bitmap;
}

ColorAt Letters(const std::vector<std::string>& picture) {
    // The picture is captured by value because callers pass temporaries, as in Letters({"BR"}),
    // that are gone before the function is called. The row comes first in the lookup, and neither
    // index is checked, so a bitmap larger than the picture must be ruled out beforehand.
    return [picture](int x, int y) { return bmpfile::LetterColor(picture[y][x]); };
}

// 5 x 3, no row or column a mirror of another, red and blue side by side; rows of odd byte
// lengths at every depth, so row padding shows.
const std::vector<std::string> Picture = {"RBBGW", "BRKYB", "GKBRR"};
// The same for two colours.
const std::vector<std::string> TwoColours = {"RBBRB", "BRBBB", "RRBRB"};

// ---- Every header form at every depth --------------------------------------------------------

struct HeaderForm {
    const char* name;
    // Size in bytes of the header that follows the 14-byte file header; the value 12 also marks
    // the core form in the tests below.
    std::uint32_t size;
};
const HeaderForm Core{"Core12", 12}, Info{"Info40", 40}, V4{"V4_108", 108}, V5{"V5_124", 124};

struct Depth {
    const char* name;
    std::uint16_t bitCount;
    std::uint32_t compression;
    // Red, green and blue mask, in that order; set in the entries with compression 3 and empty in
    // those with compression 0.
    std::optional<Masks> masks;
    std::vector<TColor> table;  // the colour table, palette depths only
    // In the list below, 5-5-5 pixels stay 16-bit whether or not the file carries masks, while the
    // other mask layouts are expected to be widened to 32 bits.
    PixelFormat format;         // what the picture becomes
};

// Five bits a colour: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Encode also uses this
// layout for 16-bit pixels without masks.
const Masks Fields555{0x7C00, 0x03E0, 0x001F};
const Masks Fields565{0xF800, 0x07E0, 0x001F};
// Red in the low byte, blue in the third: a reader ignoring the masks swaps red and blue.
const Masks FieldsSwapped{0x000000FF, 0x0000FF00, 0x00FF0000};
// Ten bits a colour, with red in bits 20 to 29, so each field is wider than the eight bits a
// colour component of the picture can hold.
const Masks Fields101010{0x3FF00000, 0x000FFC00, 0x000003FF};

// The order matters: FileHeaderSizeAndOffsetFieldsAreNotUsed takes Depths[4] as the 24-bit entry,
// so new entries belong at the end. Palette8 lists W twice, and the palette comparison needs both
// entries kept.
const std::vector<Depth> Depths = {
    {"Palette1", 1, 0, {}, {B, R}, PixelFormat::pf1bit},
    {"Palette4", 4, 0, {}, {G, Y, K, W, R, B}, PixelFormat::pf4bit},
    {"Palette8", 8, 0, {}, {W, B, K, G, R, Y, W}, PixelFormat::pf8bit},
    {"Rgb16", 16, 0, {}, {}, PixelFormat::pf16bit},
    {"Rgb24", 24, 0, {}, {}, PixelFormat::pf24bit},
    {"Rgb32", 32, 0, {}, {}, PixelFormat::pf32bit},
    {"Fields16_555", 16, 3, Fields555, {}, PixelFormat::pf16bit},
    {"Fields16_565", 16, 3, Fields565, {}, PixelFormat::pf32bit},
    {"Fields32_Swapped", 32, 3, FieldsSwapped, {}, PixelFormat::pf32bit},
    {"Fields32_101010", 32, 3, Fields101010, {}, PixelFormat::pf32bit},
};

struct ReadCase {
    HeaderForm header;
    Depth depth;
};

// GoogleTest finds this overload by its parameter type and prints the name in failure messages
// instead of the raw bytes of the case.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.header.name << "_" << c.depth.name; }

// Pairs four headers with ten depths and leaves out the four mask depths for the 12-byte header,
// which has no compression field: 40 - 4 = 36 cases.
std::vector<ReadCase> EveryHeaderAndDepth() {
    std::vector<ReadCase> cases;
    for (const HeaderForm& header : {Core, Info, V4, V5})
        for (const Depth& depth : Depths)
            if (header.size != 12 || depth.compression == 0) cases.push_back({header, depth});
    return cases;
}

// The picture's pixels at the case's depth, the 32-bit ones with a non-zero unused byte.
std::uint32_t Encode(const Depth& d, TColor c) {
    // The order of the checks picks the encoding: a table means the pixel is an index, masks mean
    // packed fields, and what is left is plain direct colour.
    if (!d.table.empty()) return bmpfile::IndexIn(d.table, c);
    if (d.masks) return bmpfile::PackFields(c, *d.masks);
    if (d.bitCount == 16) return bmpfile::PackFields(c, Fields555);
    // Red goes to bits 16 to 23 and blue to the low byte, so that the pixel, stored low byte
    // first, lies in the file as blue, green, red. Full red gives 0xFF0000.
    const std::uint32_t rgb = (graphics::GetR(c) << 16) | (graphics::GetG(c) << 8) | graphics::GetB(c);
    // Full red becomes 0x5AFF0000 at 32 bits. A reader that took the top byte for part of the
    // colour would fail the pixel comparison.
    return d.bitCount == 32 ? rgb | 0x5A000000 : rgb;
}

class ReadDepthTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadDepthTest, KeepsTheDepthPaletteAndEveryPixel) {
    const Depth& d = GetParam().depth;
    const bool core = GetParam().header.size == 12;
    // The 1-bit table holds just two colours, so the six-colour picture could not be encoded with
    // it.
    const std::vector<std::string>& picture = d.bitCount == 1 ? TwoColours : Picture;
    // The OS/2 core header has no colour count: its table is always full.
    std::vector<TColor> table = d.table;
    // Palette4's 6 entries grow to 16 and Palette8's 7 to 256. The grown table is both written to
    // the file and expected back as the palette.
    if (core && !table.empty()) table.resize(std::size_t{1} << d.bitCount, K);
    Header h{.size = GetParam().header.size, .width = 5, .height = 3, .bitCount = d.bitCount,
             .compression = d.compression, .masks = d.masks};
    // The count is written when the table is not full: 6 for Palette4, 7 for Palette8 and 0 for
    // the direct depths. Palette1's 2 entries already fill its table, so the field keeps its
    // default there, as it does for the core header.
    if (!core && table.size() != (std::size_t{1} << d.bitCount)) h.colorsUsed = static_cast<std::uint32_t>(table.size());

    const TBitmap bitmap = Read(Bmp(h, table, Rows(d.bitCount, bmpfile::Encode(picture, [&](TColor c) {
                                                        return Encode(d, c);
                                                    }))));

    EXPECT_EQ(bitmap.Format(), d.format);
    // ASSERT rather than EXPECT: the expected letters cover exactly 5 x 3 pixels, so a wrong size
    // must end the test before they are looked up.
    ASSERT_EQ(bitmap.Width(), 5);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_TRUE(PixelsAre(bitmap, Letters(picture)));
    std::vector<RGBQuad> palette;
    for (TColor c : table) palette.push_back(Quad(c));
    // For the direct depths the table is empty, so this also checks that no palette appears from
    // nowhere.
    EXPECT_EQ(bitmap.Palette(), palette);
}

INSTANTIATE_TEST_SUITE_P(Headers, ReadDepthTest, testing::ValuesIn(EveryHeaderAndDepth()),
                         [](const testing::TestParamInfo<ReadCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique; header and depth joined give, for
                             // example, Core12_Palette4.
                             return std::string(info.param.header.name) + "_" + info.param.depth.name;
                         });

// ---- Rows --------------------------------------------------------------------------------------

TEST(ReadBmpRows, ThirtyTwoBitPixelsKeepTheirUnusedByte) {
    // The top bytes 0x11 and 0x22 differ, so a byte that is cleared, set to a constant or taken
    // from the neighbouring pixel shows up.
    const Bytes pixels = Rows(32, {{0x11FF0000, 0x220000FF}});
    const TBitmap bitmap = Read(Bmp(Header{.width = 2, .height = 1, .bitCount = 32}, {}, pixels));
    ASSERT_EQ(bitmap.Format(), PixelFormat::pf32bit);
    const std::vector<std::uint8_t> row(bitmap.Scanline(0), bitmap.Scanline(0) + 8);
    // Low byte first, 0x11FF0000 is stored as 00 00 FF 11. PixelsAre is not used here because this
    // test is about the byte that carries no colour.
    EXPECT_EQ(row, (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0x11, 0xFF, 0x00, 0x00, 0x22}));
}

TEST(ReadBmpRows, FileHeaderSizeAndOffsetFieldsAreNotUsed) {
    // The pixels follow the headers directly as usual; just the two file header fields are wrong,
    // so a reader that jumped to the offset 0xFFFFFF00 would miss them.
    const Bytes pixels = Rows(24, bmpfile::Encode(Picture, [](TColor c) { return Encode(Depths[4], c); }));
    const TBitmap bitmap =
        Read(Bmp(Header{.width = 5, .height = 3, .fileSize = 7, .pixelOffset = 0xFFFFFF00}, {}, pixels));
    EXPECT_TRUE(PixelsAre(bitmap, Letters(Picture)));
}

struct RowsCase {
    const char* name;
    std::uint16_t bitCount;
    std::optional<Masks> masks;
    bool topDown;
    // Cases with 16 + 7 at 24 bits keep one whole row and 7 bytes of the next: two pixels of 3
    // bytes and a third of another. Bottom-up, the whole row is the last, GKBRR, and the middle
    // one reads BRKKK; top-down, the whole row is the first.
    std::size_t keepBytes;  // of the pixel block; the rest is cut off the file
    std::vector<std::string> expected;
    // With 48 bytes in the file, a value of 23 gives the same picture as a file cut after 23
    // bytes, while 4000 reads all three rows and stops at the end of the file.
    std::uint32_t imageSize = 0;  // the header's field: how much to read when not 0
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class ReadRowsTest : public testing::TestWithParam<RowsCase> {};

// Rows are bottom-up unless the height is negative; a short file leaves the rows it lacks black.
TEST_P(ReadRowsTest, FillsTheRowsTheFileHolds) {
    const RowsCase& c = GetParam();
    // K stands at index 0, so a palette pixel left at zero shows as K, just as a direct colour
    // pixel of zero does.
    const std::vector<TColor> table = c.bitCount == 8 ? std::vector<TColor>{K, R, G, B, W, Y} : std::vector<TColor>{};
    // Encode looks at the bit count, masks and table; the empty name and the format are there to
    // fill the structure.
    const Depth depth{"", c.bitCount, c.masks ? 3u : 0u, c.masks, table, PixelFormat::pf32bit};
    // The row order chosen here must agree with the sign of the height set below, or the picture
    // would come out upside down.
    Bytes pixels = Rows(c.bitCount, bmpfile::Encode(Picture, [&](TColor col) { return Encode(depth, col); }), c.topDown);
    // resize would append zero bytes if keepBytes were larger than the block, and the case would
    // then quietly test padded data instead of cut data.
    ASSERT_LE(c.keepBytes, pixels.size());
    pixels.resize(c.keepBytes);
    const Header h{.width = 5, .height = c.topDown ? -3 : 3, .bitCount = c.bitCount,
                   .compression = depth.compression, .imageSize = c.imageSize,
                   .colorsUsed = static_cast<std::uint32_t>(table.size()), .masks = c.masks};
    const TBitmap bitmap = Read(Bmp(h, table, pixels));
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_TRUE(PixelsAre(bitmap, Letters(c.expected)));
}

// A row is 8 bytes at 8 bits, 12 at 16 and 16 at 24 (15 of pixels and one of padding).
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadRowsTest,
    testing::Values(RowsCase{"TopDown8", 8, {}, true, 24, Picture},
                    RowsCase{"TopDown24", 24, {}, true, 48, Picture},
                    RowsCase{"TopDownFields565", 16, Fields565, true, 36, Picture},
                    RowsCase{"ShortBottomUp24", 24, {}, false, 16 + 7, {"KKKKK", "BRKKK", "GKBRR"}},
                    RowsCase{"ShortTopDown24", 24, {}, true, 16 + 7, {"RBBGW", "BRKKK", "KKKKK"}},
                    RowsCase{"ShortBottomUp8", 8, {}, false, 8 + 2, {"KKKKK", "BRKKK", "GKBRR"}},
                    RowsCase{"ShortBottomUpFields565", 16, Fields565, false, 12 + 5, {"KKKKK", "BRKKK", "GKBRR"}},
                    RowsCase{"NoPixelsAtAll", 24, {}, false, 0, {"KKKKK", "KKKKK", "KKKKK"}},
                    RowsCase{"ImageSizeShortOfTheRows", 24, {}, false, 48, {"KKKKK", "BRKKK", "GKBRR"}, 16 + 7},
                    RowsCase{"ImageSizeBeyondTheFile", 24, {}, false, 48, Picture, 4000}),
    [](const testing::TestParamInfo<RowsCase>& info) { return std::string(info.param.name); });

// ---- Bit fields --------------------------------------------------------------------------------

struct FieldsCase {
    const char* name;
    std::uint16_t bitCount;
    Masks masks;
    // The raw pixel value as stored in the file, not a colour; its meaning depends on the masks of
    // the case.
    std::uint32_t pixel;
    TColor expected;
};

void PrintTo(const FieldsCase& c, std::ostream* os) { *os << c.name; }

class ReadFieldsTest : public testing::TestWithParam<FieldsCase> {};

// Narrow fields are scaled to 0..255 and rounded: 10 of 31 gives 82.26, so 82, and 21 of 31 gives
// 172.7, so 173. Fields wider than eight bits are shifted down instead: 0x007 >> 2 is 1, where
// rounding 7 of 1023 would give 2.
TEST_P(ReadFieldsTest, ScalesEachFieldToEightBits) {
    const FieldsCase& c = GetParam();
    const TBitmap bitmap =
        Read(Bmp(Header{.width = 1, .height = 1, .bitCount = c.bitCount, .compression = 3, .masks = c.masks}, {},
                 Rows(c.bitCount, {{c.pixel}})));
    EXPECT_EQ(ColorName(bitmap.Pixel(0, 0)), ColorName(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ReadFieldsTest,
    testing::Values(
        // 5-6-5: 10/31, 40/63 and 21/31 of full scale.
        FieldsCase{"Fields565", 16, Fields565, (10u << 11) | (40u << 5) | 21u, MakeColor(82, 162, 173)},
        // 4-4-4 in the low bits, the top four bits ignored: 8/15, 1/15, 15/15.
        FieldsCase{"Fields444", 16, {0x0F00, 0x00F0, 0x000F}, 0xF81F, MakeColor(136, 17, 255)},
        // Ten bits a field keep their top eight.
        FieldsCase{"Fields101010", 32, Fields101010, (0x3FFu << 20) | (0x201u << 10) | 0x007u, MakeColor(255, 128, 1)},
        // A one-bit field is all or nothing; a zero mask gives 0.
        FieldsCase{"OneBitAndNone", 16, {0x8000, 0x0001, 0}, 0x8001, MakeColor(255, 255, 0)},
        FieldsCase{"Swapped", 32, FieldsSwapped, 0x00123456, MakeColor(0x56, 0x34, 0x12)}),
    [](const testing::TestParamInfo<FieldsCase>& info) { return std::string(info.param.name); });

// ---- Colour table --------------------------------------------------------------------------

struct TableCase {
    const char* name;
    std::uint16_t bitCount;
    // 0 stands for a full table at the palette depths, 2, 16 or 256 entries, and for no table at
    // the direct depths.
    std::uint32_t colorsUsed;
    std::size_t tableEntries;  // written between header and pixels
    // Differs from tableEntries when the count exceeds what is kept: CountOver256 writes 300
    // entries and keeps 256, but the pixels still start after entry 300.
    std::size_t paletteSize;   // what the picture keeps
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class ReadTableTest : public testing::TestWithParam<TableCase> {};

// The pixels are found right after the table, so a wrong entry count shows as shifted pixels.
TEST_P(ReadTableTest, LocatesThePixelsAfterTheTable) {
    const TableCase& c = GetParam();
    std::vector<TColor> table(c.tableEntries);
    // Neighbouring entries differ, so the check of the last kept entry notices a palette that is
    // off by one: entry 255 is (255, 0, 7) and entry 254 is (254, 1, 7).
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = MakeColor(static_cast<int>(i % 256), 255 - static_cast<int>(i % 256), 7);
    // The first two entries become known letters, so that the indices 1 and 0 below read as B and
    // R.
    if (table.size() >= 2) {
        table[0] = R;
        table[1] = B;
    }
    // Both forms spell blue then red, so one expected picture serves palette and direct depths
    // alike.
    const Bytes pixels = c.bitCount >= 24 ? Rows(c.bitCount, {{0x0000FF, 0xFF0000}}) : Rows(c.bitCount, {{1, 0}});
    const TBitmap bitmap =
        Read(Bmp(Header{.width = 2, .height = 1, .bitCount = c.bitCount, .colorsUsed = c.colorsUsed}, table, pixels));
    EXPECT_TRUE(PixelsAre(bitmap, Letters({"BR"})));
    ASSERT_EQ(bitmap.Palette().size(), c.paletteSize);
    // Without a palette there is no first or last entry to look at; back() on an empty vector is
    // undefined.
    if (c.paletteSize > 0) {
        EXPECT_EQ(bitmap.Palette()[0], Quad(R));
        EXPECT_EQ(bitmap.Palette().back(), Quad(table[c.paletteSize - 1]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ReadTableTest,
    testing::Values(TableCase{"NoCountMeansFull8", 8, 0, 256, 256}, TableCase{"NoCountMeansFull4", 4, 0, 16, 16},
                    TableCase{"NoCountMeansFull1", 1, 0, 2, 2}, TableCase{"CountGiven8", 8, 3, 3, 3},
                    TableCase{"CountGiven4", 4, 2, 2, 2},
                    // Entries beyond 256, or beyond what the depth can index, are skipped.
                    TableCase{"CountOver256", 8, 300, 300, 256}, TableCase{"CountOverTheDepth", 1, 5, 5, 2},
                    // Direct colour depths keep a table they carry as their palette.
                    TableCase{"TableBeforeDirectColours24", 24, 4, 4, 4},
                    TableCase{"TableBeforeDirectColours32", 32, 3, 3, 3},
                    TableCase{"LongTableBeforeDirectColours", 24, 300, 300, 256},
                    TableCase{"NoTableBeforeDirectColours", 24, 0, 0, 0}),
    [](const testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(ReadBmpTable, IndexBeyondTheTableShowsBlack) {
    // Index 2 is the first one past the two entries. The valid pixels on both sides show that the
    // reader goes on after it.
    const TBitmap bitmap =
        Read(Bmp(Header{.width = 3, .height = 1, .bitCount = 8, .colorsUsed = 2}, {R, B}, Rows(8, {{1, 2, 0}})));
    EXPECT_TRUE(PixelsAre(bitmap, Letters({"BKR"})));
}

// ---- RLE ---------------------------------------------------------------------------------------

// Indices 0..5: K R G B W Y; 6 and above lie beyond the table.
const std::vector<TColor> RleTable = {K, R, G, B, W, Y};

struct RleCase {
    const char* name;
    std::uint32_t compression;  // 1 RLE8, 2 RLE4
    // The raw code stream. In Rle8DeltaSkipsPixels, 1,1 draws one R, 0,2,2,1 moves two columns
    // right and one row up to column 3, and 2,3 draws two B there, which gives KKKBB above RKKKK.
    // Pixels passed over stay K.
    Bytes data;
    std::vector<std::string> expected;  // 5 x 3, top first
    // 0 leaves the end of the data to the file. Rle8ImageSizeEndsTheData sets 4, which covers 5,1
    // and 0,0, so the run 5,2 behind them must not be drawn.
    std::uint32_t imageSize = 0;
};

void PrintTo(const RleCase& c, std::ostream* os) { *os << c.name; }

class ReadRleTest : public testing::TestWithParam<RleCase> {};

TEST_P(ReadRleTest, DecodesIntoThePicture) {
    const RleCase& c = GetParam();
    const std::uint16_t bits = c.compression == 1 ? 8 : 4;
    // colorsUsed has to equal the size of RleTable, because the code stream is found right behind
    // the table.
    const TBitmap bitmap = Read(Bmp(Header{.width = 5, .height = 3, .bitCount = bits, .compression = c.compression,
                                           .imageSize = c.imageSize, .colorsUsed = 6},
                                    RleTable, c.data));
    // Decoding keeps the picture at its palette depth, so 8-bit and 4-bit codes do not end up as
    // direct colours.
    EXPECT_EQ(bitmap.Format(), bits == 8 ? PixelFormat::pf8bit : PixelFormat::pf4bit);
    ASSERT_EQ(bitmap.Height(), 3);
    EXPECT_TRUE(PixelsAre(bitmap, Letters(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ReadRleTest,
    testing::Values(
        // Rows are bottom-up: the first line is the picture's last.
        RleCase{"Rle8RunsAndLineEnds", 1, {3, 1, 2, 3, 0, 0, 5, 2, 0, 0, 1, 4, 4, 5, 0, 1}, {"WYYYY", "GGGGG", "RRRBB"}},
        // Three pixels and a pad byte; four pixels and none. A skipped pad would read as a delta.
        RleCase{"Rle8AbsoluteRunsPadded", 1, {0, 3, 1, 2, 3, 0, 2, 4, 0, 0, 0, 4, 5, 4, 3, 2, 1, 3, 0, 1},
                {"KKKKK", "YWBGB", "RGBWW"}},
        RleCase{"Rle8DeltaSkipsPixels", 1, {1, 1, 0, 2, 2, 1, 2, 3, 0, 1}, {"KKKKK", "KKKBB", "RKKKK"}},
        // Runs past the right edge are cut, not carried into the next row.
        RleCase{"Rle8RunsClippedAtTheRightEdge", 1, {8, 1, 0, 0, 0, 6, 2, 2, 2, 2, 2, 2, 0, 0, 2, 3, 0, 1},
                {"BBKKK", "GGGGG", "RRRRR"}},
        RleCase{"Rle8DeltaPastTheRightEdge", 1, {0, 2, 200, 0, 1, 1, 0, 0, 1, 2, 0, 1}, {"KKKKK", "GKKKK", "KKKKK"}},
        RleCase{"Rle8DeltaAboveTheTopEnds", 1, {0, 2, 0, 5, 5, 1}, {"KKKKK", "KKKKK", "KKKKK"}},
        RleCase{"Rle8EndOfBitmapStops", 1, {5, 1, 0, 1, 5, 2}, {"KKKKK", "KKKKK", "RRRRR"}},
        RleCase{"Rle8DataRunsOut", 1, {5, 1, 0, 0, 2, 2}, {"KKKKK", "GGKKK", "RRRRR"}},
        RleCase{"Rle8AbsoluteRunCutShort", 1, {0, 5, 1, 2}, {"KKKKK", "KKKKK", "RGKKK"}},
        RleCase{"Rle8DeltaCutShort", 1, {1, 1, 0, 2, 1}, {"KKKKK", "KKKKK", "RKKKK"}},
        RleCase{"Rle8ImageSizeEndsTheData", 1, {5, 1, 0, 0, 5, 2, 0, 1}, {"KKKKK", "KKKKK", "RRRRR"}, 4},
        RleCase{"Rle8IndexBeyondTheTableIsBlack", 1, {2, 9, 3, 4, 0, 1}, {"KKKKK", "KKKKK", "KKWWW"}},
        // RLE4 runs alternate the byte's two nibbles, high first.
        RleCase{"Rle4RunsAlternateNibbles", 2, {5, 0x12, 0, 0, 4, 0x33, 0, 1}, {"KKKKK", "BBBBK", "RGRGR"}},
        // Five pixels fill three bytes and a pad byte; index 6 lies beyond the table.
        RleCase{"Rle4AbsoluteRunsPadded", 2, {0, 5, 0x12, 0x34, 0x50, 0, 0, 0, 0, 3, 0x45, 0x60, 0, 1},
                {"KKKKK", "WYKKK", "RGBWY"}},
        // From an odd column the run's first pixel goes into a byte's low nibble.
        RleCase{"Rle4DeltaToAnOddColumnAndClippedRun", 2, {0, 2, 3, 1, 7, 0x21, 0, 0, 2, 0x44, 0, 1},
                {"WWKKK", "KKKGR", "KKKKK"}},
        RleCase{"Rle4AbsoluteRunClipped", 2, {0, 7, 0x12, 0x34, 0x51, 0x20, 0, 1}, {"KKKKK", "KKKKK", "RGBWY"}}),
    [](const testing::TestParamInfo<RleCase>& info) { return std::string(info.param.name); });

// ---- Empty files and failures ---------------------------------------------------------------

TEST(ReadBmpEmpty, AnEmptyFileEmptiesTheBitmapAndKeepsItsFormat) {
    // Starts with a size other than 0 x 0 and a format other than the 24 bits used elsewhere, so
    // both the emptying and the kept format are visible.
    TBitmap bitmap = MakeBitmap(PixelFormat::pf8bit, 4, 2);
    graphics::ReadBmp(nullptr, 0, bitmap);
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.Format(), PixelFormat::pf8bit);
}

// A valid 2 x 2 8-bit picture with a two-entry table, to break one field at a time.
Header Good() { return Header{.width = 2, .height = 2, .bitCount = 8, .colorsUsed = 2}; }
// Rows are given top first as indices into {R, B}, so the picture is RB over BR. Each row of two
// bytes is padded to four.
Bytes GoodPixels() { return Rows(8, {{0, 1}, {1, 0}}); }
// The table and pixels stay the same whatever the header says, so a changed field disagrees with
// the data behind it. The unchanged file has 14 + 40 + 8 + 8 = 70 bytes.
Bytes File(const Header& h) { return Bmp(h, {R, B}, GoodPixels()); }

// The size must not exceed that of the file, or resize would append zeros instead of cutting. As
// an example, 14 + 40 + 6 leaves six of the eight table bytes.
Bytes Cut(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// Each call starts from a fresh good header, so changes do not carry over from one case to the
// next.
template <typename Change>
Bytes With(Change change) {
    Header h = Good();
    change(h);
    return File(h);
}

// Patches the finished bytes instead of the Header, so the rest of the file keeps the layout of a
// 40-byte header while the size field claims something else.
Bytes WithHeaderSize(std::uint32_t size) {
    Bytes file = File(Good());
    bmpfile::Bytes field;
    bmpfile::Put32(field, size);
    // Offset 14 is the first byte after the file header, where the four-byte header size is
    // stored.
    std::copy(field.begin(), field.end(), file.begin() + 14);
    return file;
}

struct FailCase {
    const char* name;
    Bytes file;
    std::string message;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// The expected messages also fix the order of the checks. Four bytes that do not start with BM
// give ReadError, so the length is tested before the signature; an unknown size such as 39 gives
// BadImage, while 1000, more than the file holds, gives ReadError.
std::vector<FailCase> Failures() {
    // Captured by reference in the lambdas below, which is sound because With calls each of them
    // before this function returns.
    const Masks masks = Fields565;
    // PixelBlockOverTheLimit asks for 65500 x 2100 x 4 = 550,200,000 bytes. The widened case has
    // 65500 x 3000 pixels, 393,000,000 bytes in the file at 16 bits but 786,000,000 in the picture
    // at 32. The height of INT32_MIN matters because its positive counterpart does not fit in 32
    // bits.
    return {
        {"NotBM", [] { Bytes f = File(Good()); f[0] = 'M'; f[1] = 'B'; return f; }(), BadImage},
        {"ShorterThanTheFileHeader", Cut(File(Good()), 13), ReadError},
        {"ShorterThanTheFileHeaderAndNotBM", Bytes{'P', 'K', 3, 4}, ReadError},
        {"NoHeaderSize", Cut(File(Good()), 16), ReadError},
        {"HeaderSize0", WithHeaderSize(0), BadImage},
        {"HeaderSize11", WithHeaderSize(11), BadImage},
        {"HeaderSize13", WithHeaderSize(13), BadImage},
        {"HeaderSize39", WithHeaderSize(39), BadImage},
        {"HeaderLargerThanTheFile", WithHeaderSize(1000), ReadError},
        {"HeaderSizeHuge", WithHeaderSize(0xFFFFFFFF), ReadError},
        {"InfoHeaderCutShort", Cut(File(Good()), 14 + 30), ReadError},
        {"CoreHeaderCutShort", Cut(Bmp(Header{.size = 12, .width = 2, .height = 2}, {}, {}), 14 + 8), ReadError},
        {"Planes0", With([](Header& h) { h.planes = 0; }), BadImage},
        {"Planes2", With([](Header& h) { h.planes = 2; }), BadImage},
        {"CorePlanes2", Bmp(Header{.size = 12, .width = 1, .height = 1, .planes = 2}, {}, Bytes(4)), BadImage},
        {"BitCount0", With([](Header& h) { h.bitCount = 0; }), BadImage},
        {"BitCount2", With([](Header& h) { h.bitCount = 2; }), BadImage},
        {"BitCount15", With([](Header& h) { h.bitCount = 15; }), BadImage},
        {"BitCount48", With([](Header& h) { h.bitCount = 48; }), BadImage},
        {"Rle8At4Bits", With([](Header& h) { h.bitCount = 4; h.compression = 1; }), BadImage},
        {"Rle4At8Bits", With([](Header& h) { h.compression = 2; }), BadImage},
        {"BitFieldsAt8Bits", With([&](Header& h) { h.compression = 3; h.masks = masks; }), BadImage},
        {"BitFieldsAt24Bits", With([&](Header& h) { h.bitCount = 24; h.compression = 3; h.masks = masks; }), BadImage},
        {"Compression4", With([](Header& h) { h.compression = 4; }), BadImage},
        {"Compression5", With([](Header& h) { h.compression = 5; }), BadImage},
        {"Compression6", With([](Header& h) { h.bitCount = 32; h.compression = 6; }), BadImage},
        {"BitFieldsHeaderTooShortForMasks",
         With([&](Header& h) { h.size = 44; h.bitCount = 16; h.compression = 3; h.colorsUsed = 0; }), BadImage},
        {"MasksCutShort",
         Cut(Bmp(Header{.width = 1, .height = 1, .bitCount = 16, .compression = 3, .masks = masks}, {}, {}), 14 + 40 + 8),
         ReadError},
        {"Width0", With([](Header& h) { h.width = 0; }), BadImage},
        {"NegativeWidth", With([](Header& h) { h.width = -2; }), BadImage},
        {"Height0", With([](Header& h) { h.height = 0; }), BadImage},
        {"CoreWidth0", Bmp(Header{.size = 12, .width = 0, .height = 1}, {}, Bytes(4)), BadImage},
        {"Rle8TopDown", With([](Header& h) { h.height = -2; h.compression = 1; }), BadImage},
        {"Rle4TopDown", With([](Header& h) { h.bitCount = 4; h.height = -2; h.compression = 2; }), BadImage},
        {"ColourTableCutShort", Cut(File(Good()), 14 + 40 + 6), ReadError},
        {"FullColourTableCutShort", Bmp(Header{.width = 1, .height = 1, .bitCount = 8}, {R, B, G}, Bytes(4)), ReadError},
        {"CoreColourTableCutShort", Cut(Bmp(Header{.size = 12, .width = 1, .height = 1, .bitCount = 1}, {R, B}, Bytes(4)), 14 + 12 + 5),
         ReadError},
        // The first 256 entries of any table must be in the file.
        {"HugeColourCount", With([](Header& h) { h.colorsUsed = 0xFFFFFFFF; }), ReadError},
        {"HugeColourCountAtDirectColours", With([](Header& h) { h.bitCount = 24; h.colorsUsed = 0x7FFFFFFF; }),
         ReadError},
        {"Width65501", With([](Header& h) { h.width = 65501; }), NoResources},
        {"Height65501", With([](Header& h) { h.height = 65501; }), NoResources},
        {"TopDownHeight65501", With([](Header& h) { h.height = -65501; }), NoResources},
        {"HeightInt32Min", With([](Header& h) { h.height = std::numeric_limits<std::int32_t>::min(); }), NoResources},
        {"WidthInt32Max", With([](Header& h) { h.width = std::numeric_limits<std::int32_t>::max(); }), NoResources},
        {"CoreWidth65535", Bmp(Header{.size = 12, .width = 65535, .height = 1}, {}, Bytes(4)), NoResources},
        {"PixelBlockOverTheLimit", With([](Header& h) { h.width = 65500; h.height = 2100; h.bitCount = 32; }), NoResources},
        // 5-6-5 pixels become 32-bit ones: the limit counts the picture's bytes, not the file's.
        {"WidenedPixelBlockOverTheLimit",
         With([&](Header& h) { h.width = 65500; h.height = 3000; h.bitCount = 16; h.compression = 3; h.masks = masks; }),
         NoResources},
    };
}

class ReadFailureTest : public testing::TestWithParam<FailCase> {};

TEST_P(ReadFailureTest, ThrowsItsMessageAndLeavesTheBitmapAlone) {
    const FailCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(PixelFormat::pf4bit, 3, 2);
    // Non-zero bytes in both rows make a bitmap that was cleared or rebuilt differ from the copy.
    bitmap.Scanline(0)[0] = 0x15;
    bitmap.Scanline(1)[1] = 0x40;
    const TBitmap before = [&] {
        TBitmap copy;
        copy.Assign(bitmap);
        return copy;
    }();
    int changes = 0;
    // Attached after the bitmap has been set up, so the counter sees just what the read itself
    // triggers.
    bitmap.OnChange = [&] { ++changes; };

    // Stays in place if the read succeeds, so a missing exception fails the message comparison
    // below with a readable text.
    std::string message = "(nothing thrown)";
    largestAllocation = 0;
    trackAllocations = true;
    try {
        graphics::ReadBmp(c.file.data(), c.file.size(), bitmap);
    } catch (const base::OutOfResources& e) {
        message = e.what();
        // Ties the exception type to its message: an OutOfResources thrown for a malformed or
        // short file fails here.
        EXPECT_EQ(c.message, NoResources) << "threw OutOfResources";
    } catch (const base::Exception& e) {
        message = e.what();
    }
    // Switched off before the expectations, whose own strings and vectors would otherwise be
    // counted.
    trackAllocations = false;

    EXPECT_EQ(message, c.message);
    // The good file has 70 bytes while the broken headers claim up to gigabytes, so an allocation
    // sized from a header before it was checked would break this bound.
    EXPECT_LT(largestAllocation.load(), 4096u);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(bitmap.Format(), before.Format());
    ASSERT_EQ(bitmap.Width(), before.Width());
    // A wrong size ends the test here, before the raw bytes of the two bitmaps are compared.
    ASSERT_EQ(bitmap.Height(), before.Height());
    EXPECT_EQ(bitmap.Palette(), before.Palette());
    // Compares the whole storage of both bitmaps, including any row padding, which a comparison by
    // pixel colour would not cover.
    EXPECT_EQ(std::vector<std::uint8_t>(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()),
              std::vector<std::uint8_t>(before.Bits(), before.Bits() + before.BitsSize()));
}

INSTANTIATE_TEST_SUITE_P(Files, ReadFailureTest, testing::ValuesIn(Failures()),
                         [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// The control for the failure cases: it shows that the unbroken file is readable, so a failure
// comes from the field that was changed.
TEST(ReadBmpFailure, TheGoodFileTheFailuresBreakIsRead) {
    EXPECT_TRUE(PixelsAre(Read(File(Good())), Letters({"RB", "BR"})));
}

// ---- Hostile sizes on small pictures ----------------------------------------------------------

struct HostileCase {
    const char* name;
    Bytes file;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class ReadHostileTest : public testing::TestWithParam<HostileCase> {};

// Sizes the file cannot back are not believed: the picture is read with what is there.
TEST_P(ReadHostileTest, AllocatesNoMoreThanThePictureNeeds) {
    // The record is cleared before tracking starts, and the bitmap is created with tracking on, so
    // its own allocations count towards the bound as well.
    largestAllocation = 0;
    trackAllocations = true;
    TBitmap bitmap(PixelFormat::pf8bit);
    graphics::ReadBmp(GetParam().file.data(), GetParam().file.size(), bitmap);
    trackAllocations = false;
    // The pixels are not compared: in the RLE case the good pixels serve as the code stream, and
    // their first two bytes, 0 and 1, already mean end of bitmap.
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_LT(largestAllocation.load(), 4096u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadHostileTest,
    testing::Values(HostileCase{"HugeImageSize", With([](Header& h) { h.imageSize = 0xFFFFFFFF; })},
                    HostileCase{"HugeRleImageSize", With([](Header& h) { h.compression = 1; h.imageSize = 0xFFFFFFFF; })}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST(ReadBmpHostile, ColourCountBeyondTheFileKeepsTheFirst256AndFindsNoPixels) {
    // Entry 0 is Y and the others are G, so the result tells where the pixels came from: the
    // stored indices 1,1 would show GG, and pixels left at zero show YY.
    std::vector<TColor> table(256, G);
    table[0] = Y;
    // The count 0x10000 claims 65536 x 4 = 262,144 bytes of table, but 1024 are present. The
    // pixels are looked for behind the claimed table, beyond the end of the file, so the two
    // indices that are written must not be used.
    const TBitmap bitmap =
        Read(Bmp(Header{.width = 2, .height = 1, .bitCount = 8, .colorsUsed = 0x10000}, table, Rows(8, {{1, 1}})));
    EXPECT_EQ(bitmap.Palette().size(), 256u);
    EXPECT_TRUE(PixelsAre(bitmap, Letters({"YY"})));
}

}  // namespace
