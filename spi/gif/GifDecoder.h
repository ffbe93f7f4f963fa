#pragma once
// GIF through giflib: the first frame alone, as a still picture. The frame goes on the logical
// screen at its place (clipped to it); the rest of the screen shows the background colour, and
// the frame's transparent pixels are white. Output is 8-bit with the frame's colour map whenever
// that shows the picture exactly, else 24-bit B, G, R.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the data starts with "GIF87a" or "GIF89a".
bool IsGif(const std::uint8_t* data, std::size_t size);

// The size (the logical screen's), pixel format and palette the decoded picture will have.
Result ReadGifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the first frame into the sink's rows. Damaged data after the first rows gives those
// rows with the rest as the bare screen, and Ok.
Result DecodeGif(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
