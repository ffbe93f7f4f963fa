/*
 * Checks the BMP writer in two ways: byte by byte against the file format, and by reading its
 * output back. A pattern picture in each of six pixel formats goes through `WriteBmp`; one test
 * compares headers, colour table and rows at fixed offsets, another passes the bytes to `ReadBmp`
 * and compares the result with the original. Small hand-made pictures then fix the row and channel
 * order and the palette's reserved bytes. Bitmaps with no width or height must give a file that
 * ends after its table.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "BitmapTestSupport.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"

namespace {

using namespace testpics;
using Bytes = std::vector<std::uint8_t>;

// Little-endian, low byte first. `at()` throws when the file is too short, so a missing field
// fails the test instead of reading past the vector.
std::uint32_t U16At(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t U32At(const Bytes& b, std::size_t at) { return U16At(b, at) | (U16At(b, at + 2) << 16); }

// The pattern picture in a format, its 32-bit pixels' unused bytes set, so a writer or reader
// that drops them shows.
TBitmap PatternPicture(PixelFormat format) {
    TBitmap bitmap = MakeBitmap(format, PatternWidth, PatternHeight);
    Paint(bitmap, [&](int x, int y) { return PatternAt(x, y, format == PixelFormat::pf1bit); });
    // The fourth byte gets a value that depends on its place, for example 2 + 16 = 18 at (2, 1),
    // so bytes that were moved show as well as bytes that were cleared.
    if (format == PixelFormat::pf32bit)
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) bitmap.Scanline(y)[4 * x + 3] = static_cast<std::uint8_t>(x + 16 * y);
    return bitmap;
}

const PixelFormat AllFormats[] = {PixelFormat::pf1bit,  PixelFormat::pf4bit,  PixelFormat::pf8bit,
                                  PixelFormat::pf16bit, PixelFormat::pf24bit, PixelFormat::pf32bit};

std::string FormatParamName(const testing::TestParamInfo<PixelFormat>& info) { return FormatName(info.param); }

class WriteBmpTest : public testing::TestWithParam<PixelFormat> {};

TEST_P(WriteBmpTest, WritesTheHeadersFullTableAndStoredRows) {
    const PixelFormat format = GetParam();
    const TBitmap bitmap = PatternPicture(format);
    const Bytes file = graphics::WriteBmp(bitmap);

    const int bits = BitsPerPixel(format);
    // The table is written at full size whatever the palette holds: 2, 16 or 256 entries, and none
    // above 8 bits. The pixels of an 8-bit file thus start at 14 + 40 + 1024 = 1078, those of a
    // 24-bit file at 54.
    const std::size_t entries = bits <= 8 ? std::size_t{1} << bits : 0;
    const std::size_t offset = 14 + 40 + 4 * entries;
    const std::size_t imageSize = static_cast<std::size_t>(bitmap.Stride()) * PatternHeight;
    // Fatal on purpose: the checks below index the file without bounds checks.
    ASSERT_EQ(file.size(), offset + imageSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32At(file, 2), file.size());
    EXPECT_EQ(U32At(file, 6), 0u);  // the two reserved words
    EXPECT_EQ(U32At(file, 10), offset);

    EXPECT_EQ(U32At(file, 14), 40u);
    EXPECT_EQ(U32At(file, 18), static_cast<std::uint32_t>(PatternWidth));
    EXPECT_EQ(U32At(file, 22), static_cast<std::uint32_t>(PatternHeight));  // positive: bottom-up
    EXPECT_EQ(U16At(file, 26), 1u);
    EXPECT_EQ(U16At(file, 28), static_cast<std::uint32_t>(bits));
    EXPECT_EQ(U32At(file, 30), 0u);  // no compression
    EXPECT_EQ(U32At(file, 34), imageSize);
    EXPECT_EQ(U32At(file, 38), 0u);
    EXPECT_EQ(U32At(file, 42), 0u);
    EXPECT_EQ(U32At(file, 46), entries);
    EXPECT_EQ(U32At(file, 50), 0u);

    // The table: the palette's colours as B,G,R,0, then zero entries.
    for (std::size_t i = 0; i < entries; ++i) {
        // The palette may be shorter than the table; entries beyond its end are expected to be
        // zero.
        const RGBQuad want = i < bitmap.Palette().size() ? bitmap.Palette()[i] : RGBQuad{};
        const std::size_t at = 54 + 4 * i;
        EXPECT_EQ(RGBQuad({file[at], file[at + 1], file[at + 2], file[at + 3]}), want) << "entry " << i;
    }
    // The bitmap keeps its rows bottom first with the file's padding, so its block must appear in
    // the file unchanged.
    EXPECT_EQ(Bytes(file.begin() + offset, file.end()), Bytes(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()));
}

TEST_P(WriteBmpTest, ReadsBackTheSamePicture) {
    const TBitmap bitmap = PatternPicture(GetParam());
    const Bytes file = graphics::WriteBmp(bitmap);

    // Starts as 24-bit, so for the other five formats the format check below passes only if the
    // reader sets it.
    TBitmap back(PixelFormat::pf24bit);
    graphics::ReadBmp(file.data(), file.size(), back);

    EXPECT_EQ(back.Format(), bitmap.Format());
    ASSERT_EQ(back.Width(), bitmap.Width());
    ASSERT_EQ(back.Height(), bitmap.Height());
    EXPECT_TRUE(PixelsAre(back, [&](int x, int y) { return bitmap.Pixel(x, y); }));
    // Goes further than the pixel colours: row padding and the fourth byte of 32-bit pixels have
    // to survive as well.
    EXPECT_EQ(Bytes(back.Bits(), back.Bits() + back.BitsSize()), Bytes(bitmap.Bits(), bitmap.Bits() + bitmap.BitsSize()));
    // The full table comes back: the palette, then black entries.
    std::vector<RGBQuad> palette = bitmap.Palette();
    // Without the check for an empty palette, a 16-bit picture would be expected to have 65,536
    // entries.
    if (!palette.empty()) palette.resize(std::size_t{1} << BitsPerPixel(GetParam()));
    EXPECT_EQ(back.Palette(), palette);
}

INSTANTIATE_TEST_SUITE_P(Formats, WriteBmpTest, testing::ValuesIn(AllFormats), FormatParamName);

TEST(WriteBmpBytes, BottomRowComesFirstInBlueGreenRedOrder) {
    TBitmap bitmap(PixelFormat::pf24bit);
    bitmap.SetSize(2, 2);
    // The string lists the pixels row by row: (0, 1) takes letter 2, which is G.
    Paint(bitmap, [](int x, int y) { return Letter("RBGW"[2 * y + x]); });  // top R B, bottom G W
    const Bytes file = graphics::WriteBmp(bitmap);
    // Two pixels are 6 bytes, padded to 8, and there are two rows.
    ASSERT_EQ(file.size(), 54u + 16u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.end()),
              (Bytes{0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00,     // G W, padding
                     0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}));  // R B, padding
}

TEST(WriteBmpBytes, PaletteReservedBytesAreWrittenAsZero) {
    TBitmap bitmap(PixelFormat::pf1bit);
    // The fourth byte of each entry is set so that a plain copy of the palette would show.
    bitmap.SetPalette({RGBQuad{1, 2, 3, 0xEE}, RGBQuad{4, 5, 6, 0xFF}});
    bitmap.SetSize(1, 1);
    const Bytes file = graphics::WriteBmp(bitmap);
    ASSERT_GE(file.size(), 62u);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 62), (Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
}

struct EmptyCase {
    PixelFormat format;
    int width, height;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << FormatName(c.format) << " " << c.width << "x" << c.height; }

class WriteEmptyBmpTest : public testing::TestWithParam<EmptyCase> {};

TEST_P(WriteEmptyBmpTest, WritesTheHeadersWithoutPixels) {
    const EmptyCase& c = GetParam();
    TBitmap bitmap = MakeBitmap(c.format, c.width, c.height);
    const Bytes file = graphics::WriteBmp(bitmap);
    const int bits = BitsPerPixel(c.format);
    // 4u << bits is four bytes for each of the 2^bits entries: 54 + 64 = 118 for 4 bits, 54 + 1024
    // = 1078 for 8.
    const std::size_t offset = 54 + (bits <= 8 ? 4u << bits : 0);
    ASSERT_EQ(file.size(), offset);
    EXPECT_EQ(U32At(file, 2), offset);
    EXPECT_EQ(U32At(file, 10), offset);
    // A side that is not zero is still recorded: 5 x 0 keeps its width and 0 x 3 its height.
    EXPECT_EQ(U32At(file, 18), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(U32At(file, 22), static_cast<std::uint32_t>(c.height));
    EXPECT_EQ(U32At(file, 34), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, WriteEmptyBmpTest,
                         testing::Values(EmptyCase{PixelFormat::pf24bit, 0, 0}, EmptyCase{PixelFormat::pf8bit, 0, 0},
                                         EmptyCase{PixelFormat::pf32bit, 5, 0}, EmptyCase{PixelFormat::pf4bit, 0, 3}));

}  // namespace
