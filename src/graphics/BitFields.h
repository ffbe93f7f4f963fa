#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace graphics {

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Converts bit-field rows (16 or 32 bits a pixel, masks red, green, blue) read from at most
// `available` bytes into picture's 32-bit B,G,R,0 pixels; the rows come bottom row first
// unless topDown, the first of them being row firstRow in that order. Each field is scaled to 8
// bits; a zero mask gives 0.
void ConvertBitFields(const std::uint8_t* pixels, std::size_t available, unsigned bitCount,
                      const std::array<std::uint32_t, 3>& masks, bool topDown, TBitmap& picture, int firstRow = 0);

}  // namespace graphics
