#pragma once
// PNG through libpng: every colour type and depth, tRNS and interlacing. Palette pictures of up
// to 8 bits keep their palette (1, 4 or 8 bits; 2-bit indices widened to 8), everything else
// becomes 24-bit B, G, R with 16-bit samples reduced to 8 and alpha composited over white.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the data starts with the PNG signature (8 bytes).
bool IsPng(const std::uint8_t* data, std::size_t size);

// The size, pixel format, palette and resolution the decoded picture will have.
Result ReadPngFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the picture into the sink's rows. Damaged data after the first rows gives those rows
// with the rest white (palette pictures: index 0) and Ok.
Result DecodePng(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
