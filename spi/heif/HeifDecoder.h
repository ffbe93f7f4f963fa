#pragma once
// HEIF and HEIC through libheif and libde265: the primary picture with its crop, rotation and
// mirror applied, grids, alpha over white and 10-bit pictures to 8 bits with libheif's own
// rounding; thumbnails and depth pictures are not looked at. Always 24-bit B, G, R.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the file type box names an HEVC brand of HEIF, or the general HEIF brand without an
// AVIF one (AVIF files are another plug-in's).
bool IsHeif(const std::uint8_t* data, std::size_t size);

// The primary picture's size as shown. HEIF keeps no resolution Trapella reads.
Result ReadHeifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the primary picture into the sink's rows.
Result DecodeHeif(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
