#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// A PNG file of the bitmap: a palette picture of 8 bits or fewer keeps its pixels and its full
// colour table at its own bit depth (entries beyond the palette black, as a BMP writes them);
// any other picture becomes 8-bit RGB. libpng's default compression and filters, no ancillary
// chunks. A library error throws base::Exception "PNG エラー: <the library's text>"; running out
// of memory throws base::OutOfResources.
std::vector<std::uint8_t> WritePng(const TBitmap& bitmap);

}  // namespace graphics
