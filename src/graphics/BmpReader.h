#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/ByteSource.h"

namespace graphics {

// Reads a Windows bitmap file into bitmap: OS/2 core and Windows information
// headers, 1/4/8/16/24/32 bits, bit fields, RLE8/RLE4, top-down rows; the picture keeps its own
// bit depth and palette. An empty file gives an empty bitmap. Every header field is treated as
// hostile. Failures throw base::Exception with the user's message and leave bitmap unchanged.
// Uncompressed bottom-up rows, the picture's own layout, are read from the source straight into
// the picture's block; other forms are decoded through a window of at most 1 MiB.
void ReadBmp(ByteSource& source, TBitmap& bitmap);
void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& bitmap);

}  // namespace graphics
