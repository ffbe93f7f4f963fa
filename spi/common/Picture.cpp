/*
 * Turns size checks into result codes, and zeroes the padding or fills the pixel bytes of
 * bottom-up rows.
 */
#include "common/Picture.h"

#include <cstring>

namespace spi {

Result CheckSize(std::uint64_t width, std::uint64_t height, unsigned bitCount) {
    if (width == 0 || height == 0) return Result::BrokenData;
    return core::WithinLimits(width, height, bitCount) ? Result::Ok : Result::NoMemory;
}

// Partial bytes round up: 10 pixels at 1 bit take 2 bytes, leaving 2 of padding in a 4-byte
// stride.
RowWriter::RowWriter(std::uint8_t* rows, const PictureFormat& format)
    : rows_(rows), stride_(format.Stride()), height_(format.Height),
      rowBytes_((std::uint64_t{format.Width} * format.BitCount + 7) / 8) {
    // The decoders write whole pixels only; the padding after them stays zero.
    if (stride_ > rowBytes_)
        for (std::uint32_t y = 0; y < height_; ++y) std::memset(Row(y) + rowBytes_, 0, stride_ - rowBytes_);
}

// Padding keeps its zeros; a from at or past the height writes nothing.
void RowWriter::Fill(std::uint32_t from, std::uint8_t value) const {
    for (std::uint32_t y = from; y < height_; ++y) std::memset(Row(y), value, rowBytes_);
}

}  // namespace spi
