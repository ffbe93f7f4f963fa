#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace graphics {

// Decodes a JPEG file held in memory into bitmap (24-bit, or 8-bit with a grey palette for
// greyscale files). Failures throw base::Exception and leave bitmap unchanged.
void ReadJpeg(const std::uint8_t* data, std::size_t size, TBitmap& bitmap);

}  // namespace graphics
