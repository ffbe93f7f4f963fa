#pragma once
// JPEG through libjpeg-turbo: baseline and progressive; greyscale as 8 bits with a grey
// palette, YCbCr and RGB as 24-bit B, G, R, CMYK and YCCK converted to B, G, R (the inverted
// values Adobe writes recognised by its marker); turned upright by the Exif orientation.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

// True when the data starts with a start-of-image marker followed by another marker.
bool IsJpeg(const std::uint8_t* data, std::size_t size);

// The size (upright), pixel format, palette and resolution the decoded picture will have.
Result ReadJpegFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format);

// Decodes the picture into the sink's rows. Data that ends or breaks after the first rows gives
// those rows with the rest white and Ok; a progressive file must be whole.
Result DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureSink& sink);

}  // namespace spi
