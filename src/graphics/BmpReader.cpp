#include "graphics/BmpReader.h"

namespace graphics {
void ReadBmp(const std::uint8_t*, std::size_t, TBitmap&) {}
}  // namespace graphics
