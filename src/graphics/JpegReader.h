#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/ByteSource.h"
#include "graphics/PreviewSize.h"

namespace graphics {

// Decodes a JPEG file into bitmap (24-bit, or 8-bit with a grey palette for greyscale files),
// reading it a chunk at a time. Failures throw base::Exception (the library's, or the source's
// own) and leave bitmap unchanged.
void ReadJpeg(ByteSource& file, TBitmap& bitmap);
void ReadJpeg(const std::uint8_t* data, std::size_t size, TBitmap& bitmap);

// The same for showing the picture in a boxWidth x boxHeight box: decoded at the smallest of
// libjpeg's scales 1/8, 2/8 ... 8/8 whose picture still covers the size it is shown at there.
// At 1/8, a baseline file's picture comes from its DC coefficients alone (see JpegDcPicture.h).
// Returns the picture's own size.
PictureSize ReadJpegPreview(ByteSource& file, int boxWidth, int boxHeight, TBitmap& bitmap);
PictureSize ReadJpegPreview(const std::uint8_t* data, std::size_t size, int boxWidth, int boxHeight,
                            TBitmap& bitmap);

}  // namespace graphics
