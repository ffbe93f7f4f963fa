/*
 * Turns raw header bytes into one common structure and derives from it what readers need:
 * validity, table length, row size and picture format. Parsing does no checking, so CheckDibHeader
 * has to accept the header before the other results are relied on. Differences between files and
 * decoder results come in only through the rules argument.
 */
#include "graphics/DibHeader.h"

#include <algorithm>
#include <cstring>

#include "core/PictureLimits.h"
#include "graphics/BitFields.h"

namespace graphics {

DibHeader ParseDibHeader(const std::uint8_t* bytes, std::size_t count) {
    std::uint8_t p[HeaderWithMasksSize] = {};  // what the header does not give reads as zero
    std::memcpy(p, bytes, std::min<std::size_t>(count, sizeof p));
    DibHeader h;
    h.Size = U32(p);
    // The core header has 16-bit unsigned sides, so its height is never negative; compression,
    // image size and colours used keep their zero defaults.
    if (h.Size == CoreHeaderSize) {
        h.Width = U16(p + 4);
        h.Height = U16(p + 6);
        h.Planes = U16(p + 8);
        h.BitCount = U16(p + 10);
        h.EntrySize = 3;
        return h;
    }
    h.Width = static_cast<std::int32_t>(U32(p + 4));
    // Read as signed, so 0xFFFFFF9C becomes -100, a top-down picture; the 64-bit field lets
    // callers negate even the lowest 32-bit value.
    h.Height = static_cast<std::int32_t>(U32(p + 8));
    h.Planes = U16(p + 12);
    h.BitCount = U16(p + 14);
    h.Compression = U32(p + 16);
    h.ImageSize = U32(p + 20);
    h.ColorsUsed = U32(p + 32);
    // Depends on the bytes given, not on Size: behind a 40-byte header these are the masks that
    // follow it.
    if (count >= HeaderWithMasksSize)
        for (int i = 0; i < 3; ++i) h.Masks[i] = U32(p + 40 + 4 * i);
    return h;
}

DibCheck CheckDibHeader(const DibHeader& h, const DibRules& rules) {
    if (!ValidDibHeaderSize(h.Size) || h.Planes != 1) return DibCheck::Invalid;
    switch (h.BitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return DibCheck::Invalid;
    }
    const bool runLengths = h.Compression == DibRle8 || h.Compression == DibRle4;
    switch (h.Compression) {
    case DibRgb: break;
    case DibRle8: if (!rules.RunLengths || h.BitCount != 8) return DibCheck::Invalid; break;
    case DibRle4: if (!rules.RunLengths || h.BitCount != 4) return DibCheck::Invalid; break;
    case DibBitFields:
        if (h.BitCount != 16 && h.BitCount != 32) return DibCheck::Invalid;
        // A header longer than the plain one but too short to hold the masks.
        if (!rules.MasksPastShortHeader && h.Size > InfoHeaderSize && h.Size < HeaderWithMasksSize)
            return DibCheck::Invalid;
        break;
    default: return DibCheck::Invalid;
    }
    // Broken fields are ruled out before the size limit is tested, so TooLarge is returned only
    // for a header that is otherwise valid.
    if (h.Width <= 0 || h.Height == 0) return DibCheck::Invalid;
    if (runLengths && h.Height < 0) return DibCheck::Invalid;
    // Both signs of the height are tested; past this point the sides fit an int.
    if (h.Width > TBitmap::MaxSide || h.Height > TBitmap::MaxSide || h.Height < -TBitmap::MaxSide)
        return DibCheck::TooLarge;
    return DibCheck::Valid;
}

std::uint64_t ColorTableEntries(const DibHeader& h, const DibRules& rules) {
    if (h.BitCount > 8) return rules.TrueColourTable ? h.ColorsUsed : 0;
    return h.ColorsUsed != 0 ? h.ColorsUsed : std::uint64_t{1} << h.BitCount;
}

// With 20 colours used at 4 bits the palette gets 16 entries under PaletteWithinDepth and 20
// without it, while ColorTableEntries still says 20, which a reader needs to find the pixels after
// the table.
std::size_t PaletteSize(const DibHeader& h, const DibRules& rules) {
    const std::uint64_t most = rules.PaletteWithinDepth && h.BitCount <= 8 ? std::uint64_t{1} << h.BitCount : 256;
    return static_cast<std::size_t>(std::min({ColorTableEntries(h, rules), most, std::uint64_t{256}}));
}

// Width 5 at 24 bits is 15 bytes, padded to 16. The width must be posity checked, as the cast
// would turn a negative one into a huge number.
std::uint64_t DibStride(const DibHeader& h) {
    return core::RowBytes(static_cast<std::uint64_t>(h.Width), h.BitCount);
}

bool ConvertsBitFields(const DibHeader& h) {
    if (h.Compression != DibBitFields) return false;
    // Masks of 5-6-5 (0xF800, 0x07E0, 0x001F) match neither layout, so such pixels are converted.
    const bool own555 = h.BitCount == 16 && h.Masks == std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
    const bool own888 = h.BitCount == 32 && h.Masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
    return !own555 && !own888;
}

PixelFormat PictureFormat(const DibHeader& h) {
    // The cast works because the format's values equal the bit counts.
    return ConvertsBitFields(h) ? PixelFormat::pf32bit : static_cast<PixelFormat>(h.BitCount);
}

}  // namespace graphics
