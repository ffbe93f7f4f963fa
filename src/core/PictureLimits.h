#pragma once
// The largest picture Trapella and its plug-ins hold, and the layout of a picture's rows: the
// program's bitmaps and the plug-ins' blocks keep the same limits, so a picture one can hold the
// other can too.
#include <cstdint>

namespace core {

// Each side, and the whole block of rows: a hostile size fails instead of exhausting a 32-bit
// process.
constexpr std::uint32_t MaxSide = 65500;
constexpr std::uint64_t MaxPixelBytes = 512ull << 20;

// Bytes of one row of width pixels at bitCount bits, padded to 4 bytes (the layout of BMP files,
// of DIBs and of the plug-ins' blocks).
constexpr std::uint64_t RowBytes(std::uint64_t width, unsigned bitCount) { return (width * bitCount + 31) / 32 * 4; }

// Each side at most MaxSide and the rows at most MaxPixelBytes.
constexpr bool WithinLimits(std::uint64_t width, std::uint64_t height, unsigned bitCount) {
    return width <= MaxSide && height <= MaxSide && RowBytes(width, bitCount) * height <= MaxPixelBytes;
}

}  // namespace core
