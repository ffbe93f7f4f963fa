#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// Compresses the bitmap as a baseline JFIF file: libjpeg's defaults, then quality 90 with the
// baseline restriction; rows top-down as RGB. A library error throws base::Exception
// "JPEG エラー #<message number>".
std::vector<std::uint8_t> WriteJpeg(const TBitmap& bitmap);

}  // namespace graphics
