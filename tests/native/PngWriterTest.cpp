/*
 * Encodes bitmaps with WritePng and reads the bytes back through libpng to compare them with the
 * source. ReadPng drives the reading through ReadHeader and ReadRows and fills a Decoded, from
 * which DecodedAt takes colours, while ChunkTypes walks the raw file without libpng. libpng
 * reports errors by a long jump, so the objects with destructors are kept outside the functions
 * that call setjmp. Parameterised tests cover the pixel formats and the empty sizes.
 */
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "BitmapTestSupport.h"
#include "base/Exception.h"
#include "graphics/Bitmap.h"
#include "graphics/PngWriter.h"

namespace {

using namespace testpics;
using graphics::WritePng;
using Bytes = std::vector<std::uint8_t>;

// ---- Reading back with libpng --------------------------------------------------------------------

struct Decoded {
    png_uint_32 Width = 0, Height = 0;
    int BitDepth = 0, ColorType = -1;
    std::vector<RGBQuad> Plte;
    Bytes Pixels;  // one byte per palette index, or three per RGB pixel, rows top-down
};

// What the library touches, outside the functions that set jump points.
struct ReadState {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    // Borrowed from the caller of ReadPng, so the file's bytes must outlive the reading.
    const Bytes* Data = nullptr;
    std::size_t Position = 0;
    ~ReadState() {
        // The info struct is passed only if it was made, so a failure between the two creations
        // still frees the read struct.
        if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
};

// libpng requires that an error handler never returns. The jump lands in whichever of ReadHeader
// and ReadRows set its jump point last.
[[noreturn]] void ReadError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ReadWarning(png_structp, png_const_charp) {}
void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<ReadState*>(png_get_io_ptr(png));
    // Position never passes the size, so the subtraction cannot wrap. png_error does not return,
    // so the copy below runs only when enough bytes are left.
    if (length > s->Data->size() - s->Position) png_error(png, "past the end");
    std::memcpy(out, s->Data->data() + s->Position, length);
    s->Position += length;
}

bool ReadHeader(ReadState& s, Decoded& d) {
    // setjmp gives 0 when the point is set and 1 after ReadError jumps back. ReadRows sets its own
    // point, because a jump into a function that has already returned is undefined.
    if (setjmp(png_jmpbuf(s.Png))) return false;
    png_set_read_fn(s.Png, &s, ReadData);
    png_read_info(s.Png, s.Info);
    png_uint_32 width, height;
    int depth, type, interlace;
    png_get_IHDR(s.Png, s.Info, &width, &height, &depth, &type, &interlace, nullptr, nullptr);
    d.Width = width, d.Height = height, d.BitDepth = depth, d.ColorType = type;
    png_colorp plte = nullptr;
    int entries = 0;
    // An RGB file without a PLTE chunk gives 0 here and leaves Plte empty, which is what the cases
    // with 0 entries expect.
    if (png_get_PLTE(s.Png, s.Info, &plte, &entries) & PNG_INFO_PLTE)
        for (int i = 0; i < entries; ++i) d.Plte.push_back(RGBQuad{plte[i].blue, plte[i].green, plte[i].red, 0});
    png_set_packing(s.Png);  // indices below 8 bits, one byte each
    // Has to follow png_set_packing: only after this update does png_get_rowbytes report the
    // unpacked length, one byte per pixel for a palette picture.
    png_read_update_info(s.Png, s.Info);
    return true;
}

bool ReadRows(ReadState& s, png_bytep pixels, std::size_t rowBytes, png_uint_32 height) {
    if (setjmp(png_jmpbuf(s.Png))) return false;
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(s.Png, pixels + y * rowBytes, nullptr);
    png_read_end(s.Png, nullptr);
    return true;
}

// Returns void because the ASSERT macros need it; callers wrap the call in ASSERT_NO_FATAL_FAILURE
// so that they stop when it has failed.
void ReadPng(const Bytes& file, Decoded* out) {
    ReadState s;
    s.Data = &file;
    s.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ReadError, ReadWarning);
    ASSERT_NE(s.Png, nullptr);
    s.Info = png_create_info_struct(s.Png);
    ASSERT_NE(s.Info, nullptr);
    ASSERT_TRUE(ReadHeader(s, *out)) << "libpng refused the header";
    const std::size_t rowBytes = png_get_rowbytes(s.Png, s.Info);
    // The extra byte keeps the buffer from being empty; it is taken off again once the rows are
    // read, leaving exactly rowBytes * Height.
    out->Pixels.assign(rowBytes * out->Height + 1, 0);
    ASSERT_TRUE(ReadRows(s, out->Pixels.data(), rowBytes, out->Height)) << "libpng refused the pixels";
    out->Pixels.pop_back();
    EXPECT_EQ(s.Position, file.size()) << "bytes after IEND";
}

TColor DecodedAt(const Decoded& d, int x, int y) {
    if (d.ColorType == PNG_COLOR_TYPE_PALETTE) {
        // at() throws on an index beyond the palette instead of reading past its end.
        const RGBQuad q = d.Plte.at(d.Pixels[static_cast<std::size_t>(y) * d.Width + x]);
        return graphics::MakeColor(q.Red, q.Green, q.Blue);
    }
    const std::uint8_t* p = &d.Pixels[(static_cast<std::size_t>(y) * d.Width + x) * 3];
    return graphics::MakeColor(p[0], p[1], p[2]);
}

// The chunk types in file order, runs of IDAT as one.
std::vector<std::string> ChunkTypes(const Bytes& file) {
    std::vector<std::string> types;
    // Skips the 8-byte signature. Each chunk is a 4-byte length with the high byte first, a 4-byte
    // type, the data and a 4-byte checksum, hence the 12 on top of the length.
    std::size_t i = 8;
    while (i + 12 <= file.size()) {
        const std::size_t length = (std::size_t{file[i]} << 24) | (file[i + 1] << 16) | (file[i + 2] << 8) | file[i + 3];
        const std::string type(file.begin() + i + 4, file.begin() + i + 8);
        if (types.empty() || type != "IDAT" || types.back() != "IDAT") types.push_back(type);
        i += 12 + length;
    }
    return types;
}

// The palette index of pixel (x, y) of a palette bitmap.
int IndexAt(const TBitmap& b, int x, int y) {
    const int bits = graphics::BitsPerPixel(b.Format());
    const int bit = x * bits;
    // Pixels are packed from the high bits down. At 4 bits, x = 3 gives bit 12, so byte 1 and
    // shift 8 - 4 - 4 = 0, its low half; at 1 bit, x = 0 gives shift 7.
    const int shift = 8 - bits - bit % 8;
    return (b.Scanline(y)[bit / 8] >> shift) & ((1 << bits) - 1);
}

// ---- Every pixel format --------------------------------------------------------------------------

struct FormatCase {
    PixelFormat Format;
    int ColorType, BitDepth;
    // Two to the power of BitDepth for the palette formats, 0 for the RGB ones.
    std::size_t PlteEntries;
};

class PngFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(PngFormatTest, RoundTripsEveryPixelThroughLibpng) {
    const FormatCase c = GetParam();
    const bool twoColours = c.Format == PixelFormat::pf1bit;
    TBitmap bitmap = MakeBitmap(c.Format, PatternWidth, PatternHeight);
    const ColorAt expected = [&](int x, int y) { return PatternAt(x, y, twoColours); };
    Paint(bitmap, expected);
    // Checks the painted source first, so that a fault in the painting is not taken for one in the
    // writer.
    ASSERT_TRUE(PixelsAre(bitmap, expected));

    const Bytes file = WritePng(bitmap);
    Decoded d;
    ASSERT_NO_FATAL_FAILURE(ReadPng(file, &d));
    EXPECT_EQ(d.Width, static_cast<png_uint_32>(PatternWidth));
    EXPECT_EQ(d.Height, static_cast<png_uint_32>(PatternHeight));
    EXPECT_EQ(d.ColorType, c.ColorType);
    EXPECT_EQ(d.BitDepth, c.BitDepth);
    ASSERT_EQ(d.Plte.size(), c.PlteEntries);
    for (int y = 0; y < PatternHeight; ++y)
        for (int x = 0; x < PatternWidth; ++x) {
            ASSERT_EQ(ColorName(DecodedAt(d, x, y)), ColorName(expected(x, y))) << "at " << x << "," << y;
            if (c.ColorType == PNG_COLOR_TYPE_PALETTE) {  // the indices themselves, not a new palette
                ASSERT_EQ(d.Pixels[y * PatternWidth + x], IndexAt(bitmap, x, y)) << "at " << x << "," << y;
            }
        }
    // The picture's palette first, black after it, as a BMP's full colour table.
    for (std::size_t i = 0; i < d.Plte.size(); ++i)
        EXPECT_EQ(d.Plte[i], i < bitmap.Palette().size() ? bitmap.Palette()[i] : RGBQuad{}) << "entry " << i;
}

TEST_P(PngFormatTest, HoldsNoAncillaryChunksAndLibpngsDefaultCompression) {
    const FormatCase c = GetParam();
    TBitmap bitmap = MakeBitmap(c.Format, PatternWidth, PatternHeight);
    Paint(bitmap, [](int x, int y) { return PatternAt(x, y, true); });
    const Bytes file = WritePng(bitmap);
    // The signature takes 8 bytes, IHDR 12 + 13 = 25 and an empty IEND 12; a shorter file would
    // break the reads below.
    ASSERT_GE(file.size(), 8u + 25u + 12u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const std::vector<std::string> plain = {"IHDR", "IDAT", "IEND"}, palette = {"IHDR", "PLTE", "IDAT", "IEND"};
    EXPECT_EQ(ChunkTypes(file), c.ColorType == PNG_COLOR_TYPE_PALETTE ? palette : plain);
    // The zlib stream opens the first IDAT; its level field says 2 for the default level 6.
    std::size_t idat = 8;
    // Only the low two bytes of each length are read, which is enough before IDAT: IHDR holds 13
    // bytes and PLTE at most 3 * 256 = 768.
    while (std::string(file.begin() + idat + 4, file.begin() + idat + 8) != "IDAT")
        idat += 12 + ((file[idat + 2] << 8) | file[idat + 3]);
    // The chunk's data begins at offset 8 with the two zlib header bytes, so offset 9 is the
    // second of them, and its top two bits are the level field.
    EXPECT_EQ(file[idat + 9] >> 6, 2) << "FLEVEL of the zlib header";
}

// PNG's RGB type knows just 8 and 16 bits per channel, so the 16-bit bitmap is expected widened to
// 8 per channel, and the 32-bit one without its fourth byte.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngFormatTest,
    testing::Values(FormatCase{PixelFormat::pf1bit, PNG_COLOR_TYPE_PALETTE, 1, 2},
                    FormatCase{PixelFormat::pf4bit, PNG_COLOR_TYPE_PALETTE, 4, 16},
                    FormatCase{PixelFormat::pf8bit, PNG_COLOR_TYPE_PALETTE, 8, 256},
                    FormatCase{PixelFormat::pf16bit, PNG_COLOR_TYPE_RGB, 8, 0},
                    FormatCase{PixelFormat::pf24bit, PNG_COLOR_TYPE_RGB, 8, 0},
                    FormatCase{PixelFormat::pf32bit, PNG_COLOR_TYPE_RGB, 8, 0}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(FormatName(info.param.Format)); });

// ---- Palettes and sizes ----------------------------------------------------------------------------

// A palette longer than the pixels can name keeps only the entries they can: PNG allows no more.
TEST(PngWriterTest, PaletteLongerThanTheBitDepthIsCutToIt) {
    TBitmap bitmap(PixelFormat::pf1bit);
    bitmap.SetPalette(Quads({Y, W, R, G, B, K}));
    bitmap.SetSize(9, 2);
    // At (1, 0) the sum is 1, so W; at (2, 1) it is 3, so Y. Those are the two pixels checked
    // below.
    Paint(bitmap, [](int x, int y) { return (x + y) % 3 ? W : Y; });
    Decoded d;
    ASSERT_NO_FATAL_FAILURE(ReadPng(WritePng(bitmap), &d));
    EXPECT_EQ(d.BitDepth, 1);
    EXPECT_EQ(d.Plte, Quads({Y, W}));
    EXPECT_EQ(DecodedAt(d, 1, 0), W);
    EXPECT_EQ(DecodedAt(d, 2, 1), Y);
}

// Large enough for several IDAT chunks and a growing output; every pixel differs from its
// neighbours, so a shifted or flipped row shows.
TEST(PngWriterTest, LargePictureRoundTripsExactly) {
    constexpr int Width = 641, Height = 401;
    TBitmap bitmap(PixelFormat::pf24bit);
    bitmap.SetSize(Width, Height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t* row = bitmap.Scanline(y);
        for (int x = 0; x < 3 * Width; ++x) {
            // A linear congruential step that relies on unsigned wraparound; the fixed seed gives
            // the same picture on every run. Bits 16 to 23 are used because the low bits of such a
            // generator repeat after short periods.
            seed = seed * 1103515245u + 12345u;
            row[x] = static_cast<std::uint8_t>(seed >> 16);
        }
    }
    const Bytes file = WritePng(bitmap);
    Decoded d;
    ASSERT_NO_FATAL_FAILURE(ReadPng(file, &d));
    ASSERT_EQ(d.Width, static_cast<png_uint_32>(Width));
    ASSERT_EQ(d.Height, static_cast<png_uint_32>(Height));
    // Counted rather than asserted pixel by pixel, so a fault gives one failure instead of up to
    // 641 * 401 = 257041.
    int differing = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) differing += DecodedAt(d, x, y) != bitmap.Pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(file.size(), std::size_t{3} * Width * Height) << "noise does not compress";
}

// ---- Errors ----------------------------------------------------------------------------------------

struct SizeCase {
    int width, height;
};

class PngEmptyTest : public testing::TestWithParam<SizeCase> {};

// The caller never writes an empty picture; if it did, the library's refusal becomes the usual
// error box text, and nothing is printed.
TEST_P(PngEmptyTest, FailsWithTheLibrarysText) {
    const auto [width, height] = GetParam();
    TBitmap bitmap(PixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    testing::internal::CaptureStderr();
    std::string message;
    // Catching here lets the test reach GetCapturedStderr, which also ends the capture. If nothing
    // is thrown, message stays empty and the comparison fails.
    try {
        WritePng(bitmap);
    } catch (const base::Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(message, "PNG エラー: Invalid IHDR data");
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngEmptyTest, testing::Values(SizeCase{0, 0}, SizeCase{0, 7}, SizeCase{7, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             // Names a case like "0x7"; GoogleTest wants these names unique and
                             // free of punctuation.
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
