#include "graphics/DibBlocks.h"

#include "graphics/BitFields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace graphics {

namespace {

struct Header {
    std::uint32_t Size = 0;
    std::int64_t Width = 0, Height = 0;
    std::uint16_t Planes = 0, BitCount = 0;
    std::uint32_t Compression = 0, ColorsUsed = 0;
    std::array<std::uint32_t, 3> Masks = {0, 0, 0};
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

}  // namespace

bool DibFromBlocks(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
                   TBitmap& bitmap) {
    bool adopted = false;
    return DibFromBlocks(info, infoSize, const_cast<std::uint8_t*>(bits), bitsSize, bitmap, nullptr, adopted);
}

bool DibFromBlocks(const std::uint8_t* info, std::size_t infoSize, std::uint8_t* bits, std::size_t bitsSize,
                   TBitmap& bitmap, std::function<void()> releaseBits, bool& adopted) {
    adopted = false;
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

    if (releaseBits && !convert && !topDown) {
        // The block's layout is the bitmap's: one picture in memory, not two.
        bitmap.AdoptPixels(static_cast<int>(h.Width), static_cast<int>(height), FormatFor(bitCount),
                           std::move(palette), bits, std::move(releaseBits));
        adopted = true;
        return true;
    }
    TBitmap decoded(convert ? PixelFormat::pf32bit : FormatFor(bitCount));
    decoded.SetPalette(std::move(palette));
    decoded.SetSize(static_cast<int>(h.Width), static_cast<int>(height));
    const std::size_t pixelBytes = static_cast<std::size_t>(stride * height);
    if (convert) {
        ConvertBitFields(bits, pixelBytes, bitCount, h.Masks, topDown, decoded);
    } else if (!topDown) {
        std::memcpy(decoded.Bits(), bits, pixelBytes);  // the block's layout is the bitmap's
    } else {
        for (std::int64_t y = 0; y < height; ++y)
            std::memcpy(decoded.Scanline(static_cast<int>(y)), bits + static_cast<std::size_t>(y * stride),
                        static_cast<std::size_t>(stride));
    }
    bitmap.Take(std::move(decoded));
    return true;
}

}  // namespace graphics
