#include "graphics/JpegReader.h"

#include "base/Exception.h"

namespace graphics {

void ReadJpeg(const std::uint8_t*, std::size_t, TBitmap&) { throw base::Exception("not yet"); }

}  // namespace graphics
