#include "graphics/JpegWriter.h"

namespace graphics {
std::vector<std::uint8_t> WriteJpeg(const TBitmap&) { return {}; }
}  // namespace graphics
