#include "graphics/BmpWriter.h"

namespace graphics {
std::vector<std::uint8_t> WriteBmp(const TBitmap&) { return {}; }
}  // namespace graphics
