/*
 * Unpacks 16- or 32-bit pixels whose colour fields sit wherever three masks say into blue, green,
 * red bytes. Each call builds one Channel per mask, then runs every pixel through all three. Input
 * that ends early ends the conversion, and the remaining pixels keep what they held.
 */
#include "graphics/BitFields.h"

#include <algorithm>

#include "core/PictureLimits.h"

namespace graphics {

namespace {

// One colour field of a bit-field pixel, scaled to 8 bits.
class Channel {
public:
    explicit Channel(std::uint32_t mask) : mask_(mask) {
        // A zero mask has no lowest set bit for the loop below to find; leaving bits_ at 0 makes
        // each lookup read scale_[0], which is 0.
        if (mask == 0) return;
        while (((mask >> shift_) & 1) == 0) ++shift_;
        const std::uint32_t top = mask >> shift_;
        while (bits_ < 32 && (top >> bits_) != 0) ++bits_;
        if (bits_ <= 8) {
            // Rounds to nearest: mask 0x07E0 gives shift 5 and top 63, so 32 becomes (8160 + 31) /
            // 63 = 130.
            for (std::uint32_t v = 0; v <= top; ++v) scale_[v] = static_cast<std::uint8_t>((v * 255 + top / 2) / top);
        }
    }
    std::uint32_t operator()(std::uint32_t pixel) const {
        const std::uint32_t v = (pixel & mask_) >> shift_;
        // Wider fields keep their top 8 bits: 10-bit 1023 >> 2 is 255.
        return bits_ <= 8 ? scale_[v] : v >> (bits_ - 8);
    }

private:
    std::uint32_t mask_;
    int shift_ = 0, bits_ = 0;
    std::array<std::uint8_t, 256> scale_{};
};

}  // namespace

void ConvertBitFields(const std::uint8_t* pixels, std::size_t available, unsigned bitCount,
                      const std::array<std::uint32_t, 3>& masks, bool topDown, TBitmap& picture, int firstRow) {
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    const std::size_t pixelBytes = bitCount / 8;
    const auto fileStride = static_cast<std::size_t>(core::RowBytes(static_cast<std::uint64_t>(picture.Width()), bitCount));
    for (int row = firstRow; row < picture.Height() && available > 0; ++row) {
        std::uint8_t* out = topDown ? picture.Scanline(row) : picture.Scanline(picture.Height() - 1 - row);
        const std::size_t rowBytes = std::min(available, fileStride);
        // Drops row padding and a cut-off last pixel: three 16-bit pixels fill 8 bytes, room for
        // four, yet 3 are read.
        const std::size_t count = std::min<std::size_t>(rowBytes / pixelBytes, picture.Width());
        const std::uint8_t* in = pixels;
        for (std::size_t x = 0; x < count; ++x, in += pixelBytes, out += 4) {
            const std::uint32_t v = pixelBytes == 2 ? U16(in) : U32(in);
            out[0] = static_cast<std::uint8_t>(blue(v));
            out[1] = static_cast<std::uint8_t>(green(v));
            out[2] = static_cast<std::uint8_t>(red(v));
        }
        pixels += rowBytes;
        available -= rowBytes;
    }
}

}  // namespace graphics
