#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// A Windows BMP file of the bitmap in its own pixel format: 14-byte file header, 40-byte
// information header, a full colour table at 8 bits or fewer, rows bottom-up.
std::vector<std::uint8_t> WriteBmp(const TBitmap& bitmap);

}  // namespace graphics
