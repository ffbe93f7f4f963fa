#pragma once
// WebP through libwebp: lossy, lossless, with alpha (composited over white) and animated files,
// of which the first frame is shown as it lies on the canvas. Always 24-bit B, G, R.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the data starts with a RIFF header of form WEBP (12 bytes).
bool IsWebp(const std::uint8_t* data, std::size_t size);

// The size the decoded picture will have: an animation's canvas. WebP keeps no resolution
// Trapella reads: none.
Result ReadWebpFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the picture (an animation's first frame on its canvas) into the sink's rows. Data cut
// short or damaged after the first rows gives those rows with the rest white, and Ok.
Result DecodeWebp(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
