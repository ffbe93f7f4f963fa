#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace graphics {

// Reads a Windows bitmap file held in memory into bitmap: OS/2 core and Windows information
// headers, 1/4/8/16/24/32 bits, bit fields, RLE8/RLE4, top-down rows; the picture keeps its own
// bit depth and palette. An empty file gives an empty bitmap. Every header field is treated as
// hostile. Failures throw base::Exception with the user's message and leave bitmap unchanged.
void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& bitmap);

}  // namespace graphics
