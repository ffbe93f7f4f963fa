#include "graphics/DibBlocks.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace graphics {

namespace {

std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Header {
    std::uint32_t Size = 0;
    std::int64_t Width = 0, Height = 0;
    std::uint16_t Planes = 0, BitCount = 0;
    std::uint32_t Compression = 0, ColorsUsed = 0;
    std::uint32_t Masks[3] = {0, 0, 0};
    std::size_t TableOffset = 0, EntrySize = 4;
};

bool ParseHeader(const std::uint8_t* info, std::size_t infoSize, Header& h) {
    if (!info || infoSize < 12) return false;
    h.Size = U32(info);
    if (h.Size == 12) {  // OS/2 core header
        h.Width = U16(info + 4);
        h.Height = U16(info + 6);
        h.Planes = U16(info + 8);
        h.BitCount = U16(info + 10);
        h.TableOffset = 12;
        h.EntrySize = 3;
        return true;
    }
    if (h.Size < 40 || h.Size > infoSize) return false;
    h.Width = static_cast<std::int32_t>(U32(info + 4));
    h.Height = static_cast<std::int32_t>(U32(info + 8));
    h.Planes = U16(info + 12);
    h.BitCount = U16(info + 14);
    h.Compression = U32(info + 16);
    h.ColorsUsed = U32(info + 32);
    h.TableOffset = h.Size;
    if (h.Compression == 3) {
        // Bit masks follow a 40-byte header, or sit inside a larger one at the same place.
        if (infoSize < 52) return false;
        for (int k = 0; k < 3; ++k) h.Masks[k] = U32(info + 40 + 4 * k);
        if (h.Size == 40) h.TableOffset = 52;
    }
    return true;
}

PixelFormat FormatFor(int bitCount) {
    switch (bitCount) {
    case 1: return PixelFormat::pf1bit;
    case 4: return PixelFormat::pf4bit;
    case 8: return PixelFormat::pf8bit;
    case 16: return PixelFormat::pf16bit;
    case 24: return PixelFormat::pf24bit;
    default: return PixelFormat::pf32bit;
    }
}

// One colour channel of a bit-field pixel, scaled to 8 bits.
struct Channel {
    int Shift = 0, Bits = 0;
    std::uint32_t Mask = 0;
    explicit Channel(std::uint32_t mask) : Mask(mask) {
        if (!mask) return;
        while (!((mask >> Shift) & 1)) ++Shift;
        while (Shift + Bits < 32 && ((mask >> (Shift + Bits)) & 1)) ++Bits;
    }
    std::uint32_t Get(std::uint32_t pixel) const {
        if (!Bits) return 0;
        const std::uint32_t v = (pixel & Mask) >> Shift;
        return Bits >= 8 ? v >> (Bits - 8) : (v * 255 + ((1u << Bits) - 1) / 2) / ((1u << Bits) - 1);
    }
};

void ConvertBitFields(const std::uint8_t* row, int bytesPerPixel, const Channel (&c)[3], int width, std::uint8_t* out) {
    for (int x = 0; x < width; ++x, row += bytesPerPixel, out += 4) {
        const std::uint32_t p = bytesPerPixel == 2 ? U16(row) : U32(row);
        out[0] = static_cast<std::uint8_t>(c[2].Get(p));
        out[1] = static_cast<std::uint8_t>(c[1].Get(p));
        out[2] = static_cast<std::uint8_t>(c[0].Get(p));
        out[3] = 0;
    }
}

}  // namespace

bool DibFromBlocks(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
                   TBitmap& bitmap) {
    Header h;
    if (!ParseHeader(info, infoSize, h) || !bits) return false;
    const int bitCount = h.BitCount;
    if (h.Planes != 1) return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (h.Compression != 0 && !(h.Compression == 3 && (bitCount == 16 || bitCount == 32))) return false;
    const bool topDown = h.Height < 0;
    const std::int64_t height = topDown ? -h.Height : h.Height;
    if (h.Width < 1 || h.Width > TBitmap::MaxSide || height < 1 || height > TBitmap::MaxSide) return false;

    std::uint64_t entries = 0;
    if (bitCount <= 8) entries = h.ColorsUsed ? h.ColorsUsed : (1u << bitCount);
    if (h.TableOffset + entries * h.EntrySize > infoSize) return false;
    const std::uint64_t stride = ((static_cast<std::uint64_t>(h.Width) * bitCount + 31) / 32) * 4;
    if (stride * static_cast<std::uint64_t>(height) > bitsSize) return false;

    std::vector<RGBQuad> palette(static_cast<std::size_t>(std::min<std::uint64_t>(entries, 256)));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint8_t* e = info + h.TableOffset + i * h.EntrySize;
        palette[i] = RGBQuad{e[0], e[1], e[2], 0};
    }
    const bool fields = h.Compression == 3;
    const bool plain555 = bitCount == 16 && h.Masks[0] == 0x7C00 && h.Masks[1] == 0x3E0 && h.Masks[2] == 0x1F;
    const bool plain888 = bitCount == 32 && h.Masks[0] == 0xFF0000 && h.Masks[1] == 0xFF00 && h.Masks[2] == 0xFF;
    const bool convert = fields && !plain555 && !plain888;

    TBitmap decoded(convert ? PixelFormat::pf32bit : FormatFor(bitCount));
    decoded.SetPalette(std::move(palette));
    decoded.SetSize(static_cast<int>(h.Width), static_cast<int>(height));
    const Channel channels[3] = {Channel(h.Masks[0]), Channel(h.Masks[1]), Channel(h.Masks[2])};
    for (std::int64_t r = 0; r < height; ++r) {
        // Block row r is the picture's bottom row first, unless the rows are top-down.
        const int y = static_cast<int>(topDown ? r : height - 1 - r);
        const std::uint8_t* src = bits + static_cast<std::size_t>(r * stride);
        if (convert)
            ConvertBitFields(src, bitCount / 8, channels, static_cast<int>(h.Width), decoded.Scanline(y));
        else
            std::memcpy(decoded.Scanline(y), src, static_cast<std::size_t>(stride));
    }
    bitmap.Take(std::move(decoded));
    return true;
}

}  // namespace graphics
