#pragma once
// What a bundled decoder hands back: the picture's size, its DIB pixel format and palette, and
// the rows, bottom-up and padded to 4 bytes (the layout of BMP files and of the host's blocks).
// Portable: no Windows header, so the decoders build and are tested natively as well.
#include <cstddef>
#include <cstdint>

#include "core/BandProgress.h"
#include "core/PictureLimits.h"

namespace spi {

// The interface's result codes that the decoders produce.
enum class Result : int {
    Ok = 0,
    Aborted = 1,        // the progress callback asked to stop
    UnknownFormat = 2,  // not this decoder's format
    BrokenData = 3,     // the data is damaged or not a picture the decoder can show
    NoMemory = 4,       // too large to hold, or the memory can't be had
};

using core::BandRows;
using core::MaxPixelBytes;
using core::MaxSide;

struct PaletteEntry {
    std::uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const PaletteEntry&) const = default;
};

struct PictureFormat {
    std::uint32_t Width = 0, Height = 0;
    std::uint16_t BitCount = 24;  // 1, 4, 8 (with a palette) or 24 (B, G, R)
    std::uint16_t Colours = 0;    // palette entries: 2^BitCount for palette formats, else 0
    PaletteEntry Palette[256] = {};
    std::uint16_t XDpi = 0, YDpi = 0;  // the file's resolution, 0 when it has none

    // Bytes of one row padded to 4 bytes, and of all rows.
    std::uint64_t Stride() const { return core::RowBytes(Width, BitCount); }
    std::uint64_t Bytes() const { return Stride() * Height; }
};

// Ok when width × height at bitCount bits fits the limits (each side 1..MaxSide, the rows at most
// MaxPixelBytes), NoMemory when it is too large, BrokenData when a side is 0.
Result CheckSize(std::uint64_t width, std::uint64_t height, unsigned bitCount);

// Where a decoder puts the picture. Called between the C libraries' calls: nothing here may
// throw.
// Progress comes a band of rows at a time (core::ProgressSink).
class PictureSink : public core::ProgressSink {
public:
    // Once the format is known: the block for Bytes() bytes of rows (bottom-up), or null when the
    // memory can't be had.
    virtual std::uint8_t* Rows(const PictureFormat& format) noexcept = 0;
};

// The rows of a picture as a decoder writes them: row y of the picture (0 the top) at
// Row(y), padding bytes zeroed once at the start.
class RowWriter {
public:
    RowWriter(std::uint8_t* rows, const PictureFormat& format);
    std::uint8_t* Row(std::uint32_t y) const { return rows_ + (height_ - 1 - y) * stride_; }
    std::uint64_t Stride() const { return stride_; }
    // Sets rows [from, height) to the byte value: the part a damaged file never reached.
    void Fill(std::uint32_t from, std::uint8_t value) const;

private:
    std::uint8_t* rows_;
    std::uint64_t stride_;
    std::uint32_t height_;
    std::uint64_t rowBytes_;
};

}  // namespace spi
