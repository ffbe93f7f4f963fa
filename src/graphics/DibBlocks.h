#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace graphics {

// Turns a decoder's result, a BITMAPINFO block (header, bit masks, colour table) and a block of
// pixel rows, into a bitmap of the picture's own pixel format and palette. Every field is checked
// against the blocks' real sizes in 64-bit arithmetic: header size 12 or 40 and more, planes 1,
// 1/4/8/16/24/32 bits, no compression or bit fields at 16/32 bits, width 1..65500, height
// non-zero and at most 65500 either way (negative: top-down rows), the colour table and
// stride × |height| within their blocks. Returns false, leaving bitmap untouched, when the
// result fails any check; throws only when a valid picture can't be allocated.
bool DibFromBlocks(const std::uint8_t* info, std::size_t infoSize, const std::uint8_t* bits, std::size_t bitsSize,
                   TBitmap& bitmap);

// The same, but rows that already have the bitmap's layout (bottom-up, no bit fields to
// convert) are not copied: the bitmap takes the pixel block over, and releaseBits frees it once
// no bitmap uses it. adopted tells whether that happened; otherwise the block stays the caller's.
bool DibFromBlocks(const std::uint8_t* info, std::size_t infoSize, std::uint8_t* bits, std::size_t bitsSize,
                   TBitmap& bitmap, std::function<void()> releaseBits, bool& adopted);

}  // namespace graphics
