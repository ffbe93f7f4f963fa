/*
 * Writes patterned pictures as PNG files, decodes them with spi::DecodePng into a MemoryPicture
 * and compares what it shows with the picture the file was made from. A table of kinds drives the
 * test of intact files, where spi::ReadPngFormat must report the same format as the full decode;
 * the other tests set a resolution, cut the file, rewrite its header or flip bits first. Files
 * refused for their signature or header must leave the sink without rows. Files that decode must
 * have their row padding written as zero, which shows because the sink's memory starts as 0xCD. A
 * fresh sink is made for each decode.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Encoders.h"
#include "MemoryPicture.h"
#include "png/PngDecoder.h"

using namespace spitest;
using spi::Result;

namespace {



// Depth counts bits per sample, not per pixel: RGB at 16 takes 48 bits a pixel. Trns makes the
// picture transparent without an alpha channel, so the table leaves it false for the two types
// that have one.
struct Kind {
    const char* Name;
    int ColourType, Depth;
    bool Trns;
};

// PNG allows depths below 8 only for grey and palette pictures and stops palettes at 8, so a new
// entry has to keep to those pairs.
constexpr Kind Kinds[] = {
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false},      {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false},      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},    {"grey 2 tRNS", PNG_COLOR_TYPE_GRAY, 2, true},
    {"grey 8 tRNS", PNG_COLOR_TYPE_GRAY, 8, true},  {"grey 16 tRNS", PNG_COLOR_TYPE_GRAY, 16, true},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false}, {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false}, {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false},
    {"palette 2 tRNS", PNG_COLOR_TYPE_PALETTE, 2, true}, {"palette 8 tRNS", PNG_COLOR_TYPE_PALETTE, 8, true},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},        {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
    {"RGB 8 tRNS", PNG_COLOR_TYPE_RGB, 8, true},    {"RGB 16 tRNS", PNG_COLOR_TYPE_RGB, 16, true},
    {"grey+alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {"grey+alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
};

// Builds the pattern for a kind and adds its transparency. The palette alphas end one entry short
// of the palette, since PNG takes entries beyond the tRNS data as opaque; a palette of 4 gets 3
// alphas. The loop tests i + 1 against the size, so an empty palette gets none instead of wrapping
// below zero.
PngPicture Make(const Kind& k, int width, int height, bool interlaced) {
    PngPicture p = PatternPng(width, height, k.ColourType, k.Depth, interlaced);
    if (k.Trns && k.ColourType == PNG_COLOR_TYPE_PALETTE) {
        // Entry 0 clear, the others translucent, the last left out (opaque).
        for (std::size_t i = 0; i + 1 < p.Palette.size(); ++i)
            p.PaletteAlpha.push_back(static_cast<std::uint8_t>(i == 0 ? 0 : Sample(unsigned(i), 2000, 0, 255)));
    } else if (k.Trns) {
        // The first pixel's value is the clear one.
        png_color_16 clear{};
        // libpng keeps the clear grey value in a member apart from red, green and blue, so filling
        // the wrong one would leave the clear value at 0. Taking it from pixel (0, 0) means that
        // even the 1 x 1 picture has a clear pixel.
        if (k.ColourType == PNG_COLOR_TYPE_GRAY) {
            clear.gray = p.At(0, 0, 0);
        } else {
            clear.red = p.At(0, 0, 0), clear.green = p.At(0, 0, 1), clear.blue = p.At(0, 0, 2);
        }
        p.Transparent = clear;
    }
    return p;
}

// Every pixel of the decoded picture against the source; true when all match.
::testing::AssertionResult SamePixels(const PngPicture& p, const MemoryPicture& m) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            if (m.Shown(x, y) != ShownColour(p, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << std::hex
                                                     << m.Shown(x, y) << ", expected " << ShownColour(p, x, y);
            // Two palette entries can show the same colour, so a matching colour alone would let a
            // wrong index through.
            if (p.ColourType == PNG_COLOR_TYPE_PALETTE && m.Index(x, y) != p.At(x, y, 0))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") has index " << m.Index(x, y);
        }
    return ::testing::AssertionSuccess();
}

constexpr std::uint32_t White = 0xFFFFFF;

}  // namespace

// The sizes reach different edges. A 1-bit row of 13 pixels ends inside its second byte, and as
// 24-bit it takes 39 bytes and one of padding. With interlacing, a 3 x 2 picture leaves some of
// the seven passes without pixels, and a 1 x 1 picture has only the first.
TEST(PngDecoder, EveryColourTypeDepthAndInterlaceGivesTheShownPixels) {
    const struct {
        int Width, Height;
    } sizes[] = {{13, 11}, {3, 2}, {1, 1}};
    for (const Kind& k : Kinds)
        for (const bool interlaced : {false, true})
            for (const auto& size : sizes) {
                SCOPED_TRACE(std::string(k.Name) + (interlaced ? " interlaced " : " ") + std::to_string(size.Width) +
                             "x" + std::to_string(size.Height));
                const PngPicture p = Make(k, size.Width, size.Height, interlaced);
                const Bytes file = WritePng(p);
                MemoryPicture m;
                ASSERT_EQ(spi::DecodePng(file.data(), file.size(), m), Result::Ok);
                const bool palette = k.ColourType == PNG_COLOR_TYPE_PALETTE;
                EXPECT_EQ(m.Format.Width, std::uint32_t(size.Width));
                EXPECT_EQ(m.Format.Height, std::uint32_t(size.Height));
                // Only palette pictures keep a palette; grey ones come out as 24-bit like the
                // colour ones. A 2-bit palette is widened to 8 bits, so its format has 1 << 8 =
                // 256 colours although the file can hold no more than 4.
                EXPECT_EQ(m.Format.BitCount, palette ? (k.Depth == 2 ? 8 : k.Depth) : 24);
                EXPECT_EQ(m.Format.Colours, palette ? 1u << m.Format.BitCount : 0u);
                if (palette) {  // entries the file lacks are black
                    // The loop starts at the first entry the file did not give: with 4 entries in
                    // an 8-bit format it checks 4 to 255.
                    for (unsigned i = unsigned(p.Palette.size()); i < m.Format.Colours; ++i)
                        EXPECT_EQ(m.Format.Palette[i], spi::PaletteEntry{}) << i;
                }
                EXPECT_TRUE(SamePixels(p, m));
                EXPECT_TRUE(m.PaddingIsZero());

                // Reading the format alone must agree with the full decode down to the palette, so
                // that a caller can size and colour a picture before decoding it.
                spi::PictureFormat format;
                ASSERT_EQ(spi::ReadPngFormat(file.data(), file.size(), format), Result::Ok);
                EXPECT_EQ(format.Width, m.Format.Width);
                EXPECT_EQ(format.Height, m.Format.Height);
                EXPECT_EQ(format.BitCount, m.Format.BitCount);
                EXPECT_EQ(format.Colours, m.Format.Colours);
                for (unsigned i = 0; i < format.Colours; ++i) EXPECT_EQ(format.Palette[i], m.Format.Palette[i]);
            }
}

TEST(PngDecoder, ResolutionComesFromPhysInDotsPerInch) {
    PngPicture p = PatternPng(4, 4, PNG_COLOR_TYPE_RGB, 8);
    spi::PictureFormat format;
    Bytes file = WritePng(p);
    ASSERT_EQ(spi::ReadPngFormat(file.data(), file.size(), format), Result::Ok);
    EXPECT_EQ(format.XDpi, 0);
    // 11811 x 0.0254 = 299.9994, so 300 comes out only if the conversion rounds; dropping the
    // fraction would give 299.
    p.PixelsPerMetre = 11811;  // 300 dpi
    file = WritePng(p);
    ASSERT_EQ(spi::ReadPngFormat(file.data(), file.size(), format), Result::Ok);
    EXPECT_EQ(format.XDpi, 300);
    EXPECT_EQ(format.YDpi, 300);
}

// Eight bytes are enough to be recognised and seven are not. The changed line ending turns the
// signature's carriage return into a line feed, the damage a text-mode transfer does. The empty
// case may hand over a null pointer with length 0.
TEST(PngDecoder, OnlyThePngSignatureIsAccepted) {
    const Bytes png = WritePng(PatternPng(2, 2, PNG_COLOR_TYPE_RGB, 8));
    const struct {
        const char* Name;
        Bytes Data;
        bool Png;
    } cases[] = {
        {"png", png, true},
        {"signature only", Bytes(png.begin(), png.begin() + 8), true},
        {"seven bytes", Bytes(png.begin(), png.begin() + 7), false},
        {"line ending changed", [&] { Bytes b = png; b[4] = '\n'; return b; }(), false},
        {"jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, false},
        {"bmp", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(spi::IsPng(c.Data.data(), c.Data.size()), c.Png);
        // Recognised cases stop here, because the file that is a signature and nothing more passes
        // IsPng without holding a picture to decode.
        if (c.Png) continue;
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(spi::DecodePng(c.Data.data(), c.Data.size(), m), Result::UnknownFormat);
        EXPECT_EQ(spi::ReadPngFormat(c.Data.data(), c.Data.size(), format), Result::UnknownFormat);
        EXPECT_TRUE(m.Bits.empty());
    }
}

TEST(PngDecoder, CutShortFilesKeepTheRowsReadAndBlankTheRest) {
    const PngPicture rgb = PatternPng(40, 40, PNG_COLOR_TYPE_RGB, 8);
    const PngPicture palette = PatternPng(40, 40, PNG_COLOR_TYPE_PALETTE, 8);
    const PngPicture rgba = PatternPng(40, 40, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    const PngPicture interlaced = PatternPng(40, 40, PNG_COLOR_TYPE_RGB, 8, true);
    const PngPicture interlacedAlpha = PatternPng(40, 40, PNG_COLOR_TYPE_RGB_ALPHA, 16, true);
    // Picture is a reference, so the pictures above have to outlive this table.
    const struct {
        const char* Name;
        const PngPicture& Picture;
        double Keep;  // the part of the file kept
        Result Expected;
    } cases[] = {
        {"in the header", rgb, 0.005, Result::BrokenData},
        {"a third", rgb, 0.33, Result::Ok},
        {"most", rgb, 0.9, Result::Ok},
        {"palette half", palette, 0.5, Result::Ok},
        {"alpha half", rgba, 0.5, Result::Ok},
        {"interlaced half", interlaced, 0.5, Result::Ok},
        {"interlaced alpha half", interlacedAlpha, 0.5, Result::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = WritePng(c.Picture);
        // Even with its 4800 sample bytes stored uncompressed, the first picture's cut at 0.005
        // would fall near byte 24, inside the 33 bytes that the signature and header chunk take.
        // The larger parts reach into the picture data.
        file.resize(static_cast<std::size_t>(double(file.size()) * c.Keep));
        MemoryPicture m;
        ASSERT_EQ(spi::DecodePng(file.data(), file.size(), m), c.Expected);
        if (c.Expected != Result::Ok) continue;
        const bool isPalette = c.Picture.ColourType == PNG_COLOR_TYPE_PALETTE;
        // Rows that were never read hold index 0 in a palette picture, so they show whatever
        // colour entry 0 has, which need not be white.
        const std::uint32_t blank = isPalette ? std::uint32_t(m.Format.Palette[0].Red) << 16 |
                                                    m.Format.Palette[0].Green << 8 | m.Format.Palette[0].Blue
                                              : White;
        int right = 0, blanked = 0;
        if (!c.Picture.Interlaced) {
            // Whole rows as in the picture, then whole blank rows.
            int y = 0;
            // Counts whole matching rows and stops at the first that differs. The next loop goes
            // on from that same row and wants it blank from end to end, so a row that is half
            // picture and half blank fails.
            for (; y < c.Picture.Height; ++y) {
                bool same = true;
                for (int x = 0; x < c.Picture.Width; ++x) same = same && m.Shown(x, y) == ShownColour(c.Picture, x, y);
                if (!same) break;
                ++right;
            }
            for (; y < c.Picture.Height; ++y)
                for (int x = 0; x < c.Picture.Width; ++x) {
                    ASSERT_EQ(m.Shown(x, y), blank) << x << ", " << y;
                    if (isPalette) {
                        // Another entry could have the colour of entry 0, so the index is checked
                        // as well.
                        ASSERT_EQ(m.Index(x, y), 0u);
                    }
                    ++blanked;
                }
        } else {
            // The passes read fill blocks, each pixel repeated right and down up to the next one
            // of its pass; what no pass reached is white.
            for (int y = 0; y < c.Picture.Height; ++y)
                for (int x = 0; x < c.Picture.Width; ++x) {
                    // The first pass holds one pixel in each 8 x 8 square, so a block's source
                    // lies at most 7 pixels to the left and 7 up: (13, 10) may still show the
                    // colour of (8, 8). The search accepts any source pixel in that range, without
                    // working out which pass it belongs to.
                    const std::uint32_t shown = m.Shown(x, y);
                    bool fromBlock = false;
                    for (int fromY = y; fromY >= 0 && fromY > y - 8; --fromY)
                        for (int fromX = x; fromX >= 0 && fromX > x - 8; --fromX)
                            fromBlock = fromBlock || shown == ShownColour(c.Picture, fromX, fromY);
                    // The pixel's own colour is tried first, so one that is white in the source
                    // counts as right and not as blank.
                    if (shown == ShownColour(c.Picture, x, y))
                        ++right;
                    else if (shown == White)
                        ++blanked;
                    else
                        ASSERT_TRUE(fromBlock) << x << ", " << y;
                }
        }
        EXPECT_GT(right, 0);
        // If every pixel were right, the cut would have lost nothing and the case would prove
        // nothing.
        EXPECT_LT(right, c.Picture.Width * c.Picture.Height);
        // An interlaced picture may have no blank pixel: the first pass alone has 25 pixels for 40
        // x 40, and their 8 x 8 blocks cover all 1600.
        if (!c.Picture.Interlaced) {
            EXPECT_GT(blanked, 0);
        }
        EXPECT_TRUE(m.PaddingIsZero());
    }
}

namespace {

// A picture's file with its header changed: width and height (big-endian at 16 and 20), depth
// and colour type (24, 25), the header's CRC rewritten unless told otherwise.
Bytes WithHeader(Bytes file, std::uint32_t width, std::uint32_t height, int depth = -1, int colourType = -1,
                 bool fixCrc = true) {
    // The header chunk starts at 8 with four bytes of length and four of type, which puts its data
    // at 16. The highest byte goes first: 65501, or 0xFFDD, is stored as 00 00 FF DD.
    for (int i = 0; i < 4; ++i) {
        file[16 + i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        file[20 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    // A negative depth or colour type keeps the one in the file. The file is passed by value, so
    // the caller's copy stays as it was.
    if (depth >= 0) file[24] = static_cast<std::uint8_t>(depth);
    if (colourType >= 0) file[25] = static_cast<std::uint8_t>(colourType);
    // Has to follow the changes, as the CRC covers them; a stale one would get the file refused
    // for its checksum and hide the check that a case is after.
    if (fixCrc) FixChunkCrc(file, 8);
    return file;
}

// Gives the offset of the chunk's length field, four bytes before its type, or the file's size
// when there is no such chunk.
std::size_t FindChunk(const Bytes& file, const char* type) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        if (std::memcmp(file.data() + at + 4, type, 4) == 0) return at;
        const std::uint32_t length = std::uint32_t(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        // Length, type and CRC take 12 bytes around the data. The header chunk at 8 holds 13
        // bytes, so the next chunk is at 8 + 12 + 13 = 33.
        at += 12 + length;
    }
    return file.size();
}

}  // namespace

TEST(PngDecoder, DamagedHeadersAndPicturesTooLargeAreRefused) {
    const Bytes rgb = WritePng(PatternPng(8, 8, PNG_COLOR_TYPE_RGB, 8));
    const Bytes palette = WritePng(PatternPng(8, 8, PNG_COLOR_TYPE_PALETTE, 4));
    Bytes noPalette = palette;
    const std::size_t plte = FindChunk(noPalette, "PLTE");
    std::memcpy(noPalette.data() + plte + 4, "pLTx", 4);  // an unknown ancillary chunk now
    FixChunkCrc(noPalette, plte);
    Bytes hugePalette = palette;
    // Only the upper half of the length changes, giving at least 0x7FFF0000. That is still a
    // length PNG allows, but far more than the file holds.
    hugePalette[plte] = 0x7F, hugePalette[plte + 1] = 0xFF;
    Bytes badCrc = rgb;
    // The header's 13 data bytes end at 28, so 29 is the first byte of its CRC.
    badCrc[29] ^= 1;

    // Sizes PNG itself forbids, 0 and 2^31, count as broken data, while valid ones beyond the
    // decoder's limits give NoMemory. A row of 65500 pixels takes 196500 bytes, already a multiple
    // of 4, and 2733 of them make 537,034,500, just over the 536,870,912 of 512 MiB.
    const struct {
        const char* Name;
        Bytes Data;
        Result Expected;
    } cases[] = {
        {"header CRC wrong", badCrc, Result::BrokenData},
        {"width 0", WithHeader(rgb, 0, 8), Result::BrokenData},
        {"height 0", WithHeader(rgb, 8, 0), Result::BrokenData},
        {"width 65501", WithHeader(rgb, 65501, 1), Result::NoMemory},
        {"height 65501", WithHeader(rgb, 1, 65501), Result::NoMemory},
        {"width 2^31", WithHeader(rgb, 0x80000000u, 1), Result::BrokenData},
        {"rows beyond 512 MiB", WithHeader(rgb, 65500, 2733), Result::NoMemory},
        {"20000 x 20000", WithHeader(rgb, 20000, 20000), Result::NoMemory},
        {"RGB at 4 bits", WithHeader(rgb, 8, 8, 4), Result::BrokenData},
        {"colour type 5", WithHeader(rgb, 8, 8, 8, 5), Result::BrokenData},
        {"palette at 16 bits", WithHeader(palette, 8, 8, 16), Result::BrokenData},
        {"palette missing", noPalette, Result::BrokenData},
        {"palette chunk of 2 GiB", hugePalette, Result::BrokenData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(spi::ReadPngFormat(c.Data.data(), c.Data.size(), format), c.Expected);
        EXPECT_EQ(spi::DecodePng(c.Data.data(), c.Data.size(), m), c.Expected);
        EXPECT_TRUE(m.Bits.empty());  // refused before the rows were asked for
    }
}

TEST(PngDecoder, TheLargestSidesAndBudgetAreAccepted) {
    // 65,500 pixels wide really decodes; the tallest picture within 512 MiB is only measured.
    const PngPicture wide = PatternPng(65500, 1, PNG_COLOR_TYPE_GRAY, 1);
    const Bytes file = WritePng(wide);
    MemoryPicture m;
    ASSERT_EQ(spi::DecodePng(file.data(), file.size(), m), Result::Ok);
    // The last pixel of the row is the one that a width or offset cut to too few bits would get
    // wrong.
    EXPECT_EQ(m.Shown(65499, 0), ShownColour(wide, 65499, 0));
    spi::PictureFormat format;
    // Only the header claims this size; the data is still that of an 8 x 8 picture, which is
    // enough for reading the format. 196500 x 2732 = 536,838,000 bytes, one row below the refused
    // height.
    const Bytes tall = WithHeader(WritePng(PatternPng(8, 8, PNG_COLOR_TYPE_RGB, 8)), 65500, 2732);
    ASSERT_EQ(spi::ReadPngFormat(tall.data(), tall.size(), format), Result::Ok);
    EXPECT_EQ(format.Bytes(), 196500ull * 2732);
}

TEST(PngDecoder, DamagedDataNeverLeavesBytesUnwritten) {
    // Flips bytes all through small files of several kinds: whatever comes back is an error, or a
    // picture whose every byte the decoder wrote (the same whatever the sink's memory held before).
    const Bytes files[] = {
        WritePng(PatternPng(9, 7, PNG_COLOR_TYPE_RGB, 8)),
        WritePng(PatternPng(9, 7, PNG_COLOR_TYPE_PALETTE, 2, true)),
        WritePng(PatternPng(9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 16, true)),
        WritePng(PatternPng(9, 7, PNG_COLOR_TYPE_GRAY_ALPHA, 8)),
    };
    // Damage starts at byte 8, past the signature, so each file is still recognised as PNG and the
    // flips reach its chunks.
    spitest::ExpectDamageNeverLeavesBytesUnwritten(
        std::vector<Bytes>(std::begin(files), std::end(files)), 8,
        [](const Bytes& file, spitest::MemoryPicture& picture) { return spi::DecodePng(file.data(), file.size(), picture); });
}
