#pragma once
// AVIF through libavif and dav1d: 8-, 10- and 12-bit pictures to 8 bits with libavif's own
// rounding, every subsampling and monochrome, alpha over white, grids, and the clean aperture,
// rotation and mirror applied as viewers show them. An animation shows its first frame. Always
// 24-bit B, G, R.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the data starts with a file type box that names an AVIF brand.
bool IsAvif(const std::uint8_t* data, std::size_t size);

// The size of the picture as shown (cropped and turned). AVIF keeps no resolution Trapella reads.
Result ReadAvifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the primary picture (an animation's first frame) into the sink's rows.
Result DecodeAvif(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
