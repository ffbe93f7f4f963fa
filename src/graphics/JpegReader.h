#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/PreviewSize.h"

namespace graphics {

// Decodes a JPEG file held in memory into bitmap (24-bit, or 8-bit with a grey palette for
// greyscale files). Failures throw base::Exception and leave bitmap unchanged.
void ReadJpeg(const std::uint8_t* data, std::size_t size, TBitmap& bitmap);

// The same for showing the picture in a boxWidth x boxHeight box: decoded at the smallest of
// libjpeg's scales 1/8, 2/8 ... 8/8 whose picture still covers the size it is shown at there.
// Returns the picture's own size.
PictureSize ReadJpegPreview(const std::uint8_t* data, std::size_t size, int boxWidth, int boxHeight,
                            TBitmap& bitmap);

}  // namespace graphics
