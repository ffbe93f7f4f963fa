#pragma once
#include "graphics/Bitmap.h"
#include "graphics/ByteSource.h"
#include "graphics/PreviewSize.h"

namespace graphics {

// Reads a BMP file for showing it in a boxWidth x boxHeight box: an uncompressed picture larger
// than the box comes as a sample of its rows and columns, twice the size it is shown at (so a
// smoothing reduction to that size has pixels to average), read from the file row by row without
// the rows in between. Compressed and small pictures are read whole. Returns the picture's own
// size. Fails, and leaves picture alone, as ReadBmp does.
PictureSize ReadBmpPreview(ByteSource& source, int boxWidth, int boxHeight, TBitmap& picture);

}  // namespace graphics
