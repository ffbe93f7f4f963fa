#include "graphics/DibBlocks.h"

#include "graphics/BitFields.h"
#include "graphics/DibHeader.h"

#include <cstring>
#include <utility>
#include <vector>

namespace graphics {

namespace {

// Where the colour table starts in the information block: after the header, and after the masks
// that follow a plain 40-byte one.
std::size_t TableOffset(const DibHeader& h) {
    return h.Compression == DibBitFields && h.Size == InfoHeaderSize ? HeaderWithMasksSize : h.Size;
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
    if (!info || infoSize < CoreHeaderSize || !bits) return false;
    const DibHeader h = ParseDibHeader(info, infoSize);
    if (h.Size != CoreHeaderSize && h.Size > infoSize) return false;
    // Bit masks follow a 40-byte header, or sit inside a larger one at the same place.
    if (h.Compression == DibBitFields && infoSize < HeaderWithMasksSize) return false;
    if (CheckDibHeader(h, DecoderRules) != DibCheck::Valid) return false;
    const bool topDown = h.Height < 0;
    const std::int64_t height = topDown ? -h.Height : h.Height;

    const std::uint64_t entries = ColorTableEntries(h, DecoderRules);
    if (TableOffset(h) + entries * h.EntrySize > infoSize) return false;
    const std::uint64_t stride = DibStride(h);
    if (stride * static_cast<std::uint64_t>(height) > bitsSize) return false;

    std::vector<RGBQuad> palette(PaletteSize(h, DecoderRules));
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const std::uint8_t* e = info + TableOffset(h) + i * h.EntrySize;
        palette[i] = RGBQuad{e[0], e[1], e[2], 0};
    }
    const bool convert = ConvertsBitFields(h);

    if (releaseBits && !convert && !topDown) {
        // The block's layout is the bitmap's: one picture in memory, not two.
        bitmap.AdoptPixels(static_cast<int>(h.Width), static_cast<int>(height), PictureFormat(h),
                           std::move(palette), bits, std::move(releaseBits));
        adopted = true;
        return true;
    }
    TBitmap decoded(PictureFormat(h));
    decoded.SetPalette(std::move(palette));
    decoded.SetSize(static_cast<int>(h.Width), static_cast<int>(height));
    const std::size_t pixelBytes = static_cast<std::size_t>(stride * height);
    if (convert) {
        ConvertBitFields(bits, pixelBytes, h.BitCount, h.Masks, topDown, decoded);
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
