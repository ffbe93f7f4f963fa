/*
 * Builds the whole file in one zero-filled vector, so fields that are 0 need no store. The headers
 * and colour table are written through little-endian helpers or byte by byte, then the pixel block
 * is copied as it stands, because its rows already have the file's order and padding.
 */
#include "graphics/BmpWriter.h"

#include <cstring>

namespace graphics {

namespace {

constexpr std::size_t FileHeaderSize = 14, InfoHeaderSize = 40;

void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Low half first: 1078 (0x436) is stored as 36 04 00 00.
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> WriteBmp(const TBitmap& bitmap) {
    const int bits = BitsPerPixel(bitmap.Format());
    // One entry for each index the depth can hold, 16 at 4 bits, whatever the palette's real
    // length.
    const std::size_t entries = bits <= 8 ? std::size_t{1} << bits : 0;
    // At 8 bits the pixels start at 14 + 40 + 4 * 256 = 1078, at 24 bits at 54.
    const std::size_t offset = FileHeaderSize + InfoHeaderSize + 4 * entries;
    const std::size_t imageSize = bitmap.Empty() ? 0 : bitmap.BitsSize();

    std::vector<std::uint8_t> file(offset + imageSize);
    std::uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    Put32(p + 2, static_cast<std::uint32_t>(file.size()));
    Put32(p + 10, static_cast<std::uint32_t>(offset));

    std::uint8_t* info = p + FileHeaderSize;
    Put32(info, InfoHeaderSize);
    Put32(info + 4, static_cast<std::uint32_t>(bitmap.Width()));
    Put32(info + 8, static_cast<std::uint32_t>(bitmap.Height()));  // positive: rows bottom-up
    Put16(info + 12, 1);
    Put16(info + 14, static_cast<std::uint32_t>(bits));
    Put32(info + 20, static_cast<std::uint32_t>(imageSize));
    Put32(info + 32, static_cast<std::uint32_t>(entries));
    // Compression, resolutions and important colours stay 0.

    // The full colour table; entries beyond the palette stay 0.
    std::uint8_t* table = info + InfoHeaderSize;
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    for (std::size_t i = 0; i < entries && i < palette.size(); ++i) {
        // Entries are stored blue first; the fourth byte stays 0.
        table[4 * i] = palette[i].Blue;
        table[4 * i + 1] = palette[i].Green;
        table[4 * i + 2] = palette[i].Red;
    }

    if (imageSize != 0) std::memcpy(p + offset, bitmap.Bits(), imageSize);
    return file;
}

}  // namespace graphics
