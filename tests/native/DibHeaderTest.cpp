// The checks a BMP file's header and a decoder's result share, and where their rules differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/DibHeader.h"

using graphics::DibCheck;
using graphics::DibHeader;

namespace {

// Fills the fields directly, so the checks are tested apart from the parsing. The sizes are 64
// bits wide, where even the magnitude of INT32_MIN, 2147483648, can be held.
DibHeader Info(std::int64_t width, std::int64_t height, unsigned bits, std::uint32_t compression = 0,
               std::uint32_t size = 40) {
    DibHeader h;
    h.Size = size;
    h.Width = width;
    h.Height = height;
    h.Planes = 1;
    h.BitCount = bits;
    h.Compression = compression;
    return h;
}

// Gives the results as words, so a failed comparison prints "invalid" and not a bare number. With
// no default label a compiler can warn when an enumerator is missing here; the return below the
// switch serves any other value.
const char* Name(DibCheck check) {
    switch (check) {
    case DibCheck::Valid: return "valid";
    case DibCheck::Invalid: return "invalid";
    case DibCheck::TooLarge: return "too large";
    }
    return "?";
}

}  // namespace

TEST(DibHeader, ReadsTheCoreAndTheInformationHeader) {
    // A core header with 16-bit fields, low byte first: 0x34, 0x12 is the width 0x1234. Four
    // different bytes make a swapped byte or field show.
    const std::vector<std::uint8_t> core = {12, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 1, 0, 24, 0};
    const DibHeader c = graphics::ParseDibHeader(core.data(), core.size());
    EXPECT_EQ(c.Width, 0x1234);
    EXPECT_EQ(c.Height, 0x5678);
    EXPECT_EQ(c.Planes, 1u);
    EXPECT_EQ(c.BitCount, 24u);
    // Colour table entries take three bytes behind a core header and four behind an information
    // header.
    EXPECT_EQ(c.EntrySize, 3u);

    // Room for the 40-byte header and the three 4-byte masks behind it.
    std::vector<std::uint8_t> info(52, 0);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) info[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put(0, 40);
    put(4, 3);
    put(8, static_cast<std::uint32_t>(-2));
    // Planes and bit count are 16-bit fields at 12 and 14, set here by one write: 0x00100001 is
    // stored as 01 00 10 00.
    put(12, 1 | (16 << 16));  // planes, bit count
    put(16, 3);
    put(20, 99);
    put(32, 7);
    put(40, 0xF800);
    put(44, 0x07E0);
    put(48, 0x001F);
    const DibHeader h = graphics::ParseDibHeader(info.data(), info.size());
    EXPECT_EQ(h.Width, 3);
    EXPECT_EQ(h.Height, -2);
    EXPECT_EQ(h.BitCount, 16u);
    EXPECT_EQ(h.Compression, 3u);
    EXPECT_EQ(h.ImageSize, 99u);
    EXPECT_EQ(h.ColorsUsed, 7u);
    EXPECT_EQ(h.EntrySize, 4u);
    EXPECT_EQ(h.Masks, (std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}));
    // 5-6-5 is not the layout of the program's own 16-bit pictures, so such a file is converted
    // and becomes a 32-bit picture.
    EXPECT_TRUE(graphics::ConvertsBitFields(h));
    EXPECT_EQ(graphics::PictureFormat(h), graphics::PixelFormat::pf32bit);
    // Masks not all given read as none.
    EXPECT_EQ(graphics::ParseDibHeader(info.data(), 51).Masks, (std::array<std::uint32_t, 3>{}));
}

TEST(DibHeader, AFilesRulesAndADecodersRules) {
    // File and Decoder are the results expected for one header under the two rule sets. They part
    // in two places: run-length compression is valid in a file only, and there only at its own bit
    // count and bottom-up, while bit fields behind a 44-byte header are valid from a decoder only.
    // Sizes are limited by magnitude, 65500 being the largest accepted, and beyond it the answer
    // is too large, not invalid.
    const struct {
        const char* Name;
        DibHeader Header;
        DibCheck File, Decoder;
    } cases[] = {
        {"24 bits", Info(2, 2, 24), DibCheck::Valid, DibCheck::Valid},
        {"core header", Info(2, 2, 8, 0, 12), DibCheck::Valid, DibCheck::Valid},
        {"header size 13", Info(2, 2, 24, 0, 13), DibCheck::Invalid, DibCheck::Invalid},
        {"header size 39", Info(2, 2, 24, 0, 39), DibCheck::Invalid, DibCheck::Invalid},
        {"header size 124", Info(2, 2, 24, 0, 124), DibCheck::Valid, DibCheck::Valid},
        {"two planes", [] { DibHeader h = Info(2, 2, 24); h.Planes = 2; return h; }(), DibCheck::Invalid,
         DibCheck::Invalid},
        {"7 bits", Info(2, 2, 7), DibCheck::Invalid, DibCheck::Invalid},
        {"RLE8", Info(2, 2, 8, 1), DibCheck::Valid, DibCheck::Invalid},
        {"RLE4", Info(2, 2, 4, 2), DibCheck::Valid, DibCheck::Invalid},
        {"RLE8 at 4 bits", Info(2, 2, 4, 1), DibCheck::Invalid, DibCheck::Invalid},
        {"RLE4 at 8 bits", Info(2, 2, 8, 2), DibCheck::Invalid, DibCheck::Invalid},
        {"RLE top-down", Info(2, -2, 8, 1), DibCheck::Invalid, DibCheck::Invalid},
        {"bit fields at 16 bits", Info(2, 2, 16, 3), DibCheck::Valid, DibCheck::Valid},
        {"bit fields at 32 bits", Info(2, 2, 32, 3, 108), DibCheck::Valid, DibCheck::Valid},
        {"bit fields at 24 bits", Info(2, 2, 24, 3), DibCheck::Invalid, DibCheck::Invalid},
        {"bit fields behind a 44-byte header", Info(2, 2, 16, 3, 44), DibCheck::Invalid, DibCheck::Valid},
        {"unknown compression", Info(2, 2, 24, 5), DibCheck::Invalid, DibCheck::Invalid},
        {"zero width", Info(0, 2, 24), DibCheck::Invalid, DibCheck::Invalid},
        {"negative width", Info(-2, 2, 24), DibCheck::Invalid, DibCheck::Invalid},
        {"zero height", Info(2, 0, 24), DibCheck::Invalid, DibCheck::Invalid},
        {"top-down", Info(2, -2, 24), DibCheck::Valid, DibCheck::Valid},
        {"widest", Info(65500, 1, 1), DibCheck::Valid, DibCheck::Valid},
        {"width 65501", Info(65501, 1, 1), DibCheck::TooLarge, DibCheck::TooLarge},
        {"height -65501", Info(1, -65501, 1), DibCheck::TooLarge, DibCheck::TooLarge},
        {"lowest height", Info(1, INT32_MIN, 1), DibCheck::TooLarge, DibCheck::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_STREQ(Name(graphics::CheckDibHeader(c.Header, graphics::FileRules)), Name(c.File));
        EXPECT_STREQ(Name(graphics::CheckDibHeader(c.Header, graphics::DecoderRules)), Name(c.Decoder));
    }
}

TEST(DibHeader, ColourTablesAndStrides) {
    DibHeader h = Info(3, 1, 8);
    // With no count given the table is a full one, 2 to the power of 8 entries.
    EXPECT_EQ(graphics::ColorTableEntries(h, graphics::FileRules), 256u);
    h.ColorsUsed = 2;
    EXPECT_EQ(graphics::ColorTableEntries(h, graphics::DecoderRules), 2u);
    EXPECT_EQ(graphics::PaletteSize(h, graphics::DecoderRules), 2u);
    // More colours used than 1 bit indexes: a file keeps two, a decoder's result all it gives.
    DibHeader one = Info(3, 1, 1);
    one.ColorsUsed = 16;
    EXPECT_EQ(graphics::PaletteSize(one, graphics::FileRules), 2u);
    EXPECT_EQ(graphics::PaletteSize(one, graphics::DecoderRules), 16u);
    // Table length and palette size part here: all 1000 entries count as part of the table, but
    // the palette stops at 256.
    one.ColorsUsed = 1000;
    EXPECT_EQ(graphics::ColorTableEntries(one, graphics::DecoderRules), 1000u);
    EXPECT_EQ(graphics::PaletteSize(one, graphics::DecoderRules), 256u);
    // A true-colour file's table is kept; a decoder's result has none.
    DibHeader rgb = Info(3, 1, 24);
    rgb.ColorsUsed = 4;
    EXPECT_EQ(graphics::ColorTableEntries(rgb, graphics::FileRules), 4u);
    EXPECT_EQ(graphics::PaletteSize(rgb, graphics::FileRules), 4u);
    EXPECT_EQ(graphics::ColorTableEntries(rgb, graphics::DecoderRules), 0u);

    // Rows are rounded up to whole 32-bit units. Three 24-bit pixels are 9 bytes and take 12, 33
    // single bits take two units or 8 bytes, and five 4-bit pixels are 20 bits and take one unit.
    EXPECT_EQ(graphics::DibStride(Info(3, 1, 24)), 12u);
    EXPECT_EQ(graphics::DibStride(Info(33, 1, 1)), 8u);
    EXPECT_EQ(graphics::DibStride(Info(5, 1, 4)), 4u);
    EXPECT_EQ(graphics::DibStride(Info(65500, 1, 32)), 262000u);

    DibHeader own = Info(1, 1, 16, 3);
    // 5-5-5 is the 16-bit picture's own layout, so nothing is converted and the format stays at 16
    // bits.
    own.Masks = {0x7C00, 0x03E0, 0x001F};
    EXPECT_FALSE(graphics::ConvertsBitFields(own));
    EXPECT_EQ(graphics::PictureFormat(own), graphics::PixelFormat::pf16bit);
    own.Masks = {0xFF0000, 0xFF00, 0xFF};
    EXPECT_TRUE(graphics::ConvertsBitFields(own)) << "8-8-8 is the picture's own at 32 bits only";
    own.BitCount = 32;
    EXPECT_FALSE(graphics::ConvertsBitFields(own));
    // Without compression 3 there are no bit fields, so there is nothing to convert.
    EXPECT_FALSE(graphics::ConvertsBitFields(Info(1, 1, 16)));
    EXPECT_EQ(graphics::PictureFormat(Info(1, 1, 4)), graphics::PixelFormat::pf4bit);
}
