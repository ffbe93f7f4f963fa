#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/PictureLimits.h"

namespace graphics {

enum class PixelFormat { pf1bit = 1, pf4bit = 4, pf8bit = 8, pf16bit = 16, pf24bit = 24, pf32bit = 32 };

int BitsPerPixel(PixelFormat format);

// A colour as 0x00BBGGRR, as Windows' COLORREF holds it.
using TColor = std::uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clNavy = 0x800000;
constexpr TColor MakeColor(int r, int g, int b) {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
constexpr int GetR(TColor c) { return c & 0xFF; }
constexpr int GetG(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetB(TColor c) { return (c >> 16) & 0xFF; }

// One colour-table entry in a DIB's byte order.
struct RGBQuad {
    std::uint8_t Blue = 0, Green = 0, Red = 0, Reserved = 0;
    bool operator==(const RGBQuad&) const = default;
};

struct Rect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool operator==(const Rect&) const = default;
};

enum class CopyMode { SrcCopy, Blackness };

// A raster picture held as one bottom-up DIB block (rows padded to 4 bytes): the layout of BMP
// files, plug-in results and SetDIBitsToDevice, so no step between them reshuffles pixels.
// 16-bit pixels are 5-5-5, 32-bit pixels blue, green, red and an unused byte.
// Bitmaps assigned from one another share their pixel block until one of them writes to it
// (copy on write): every member that changes pixels, and every non-const pixel accessor, first
// gives this bitmap a block of its own. A pointer from a non-const accessor stays valid until
// the bitmap is changed or assigned to another.
class TBitmap {
public:
    TBitmap();  // empty, in the default (display's) pixel format
    explicit TBitmap(PixelFormat format);

    // The pixel format new bitmaps take: the ui layer sets the display's at start.
    static PixelFormat DefaultPixelFormat;
    // The palette a new bitmap of a palette format starts with (on palette displays the ui layer
    // sets the system's halftone palette), so drawing into it keeps its colours.
    static std::vector<RGBQuad> DefaultPalette;
    // The largest pixel block and side one bitmap may hold: the plug-ins' limits.
    static constexpr std::uint64_t MaxPixelBytes = core::MaxPixelBytes;
    static constexpr int MaxSide = static_cast<int>(core::MaxSide);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ == 0 || height_ == 0; }
    PixelFormat Format() const { return format_; }
    int Stride() const { return stride_; }
    static std::uint64_t StrideFor(int width, PixelFormat format);
    // Both sides 0..MaxSide and the rows at most MaxPixelBytes.
    static bool WithinLimits(int width, int height, PixelFormat format);

    // Resizes, keeping the pixel format and palette; the pixels become zero.
    // Fails with OutOfResources beyond MaxSide or MaxPixelBytes.
    void SetSize(int width, int height);
    // Changes the pixel format: pixels are converted (to the palette's nearest colours for
    // palette formats; a new palette format without a palette gets a grey ramp).
    void SetPixelFormat(PixelFormat format);

    const std::vector<RGBQuad>& Palette() const { return palette_; }
    // At most 256 entries are kept; an empty one gives a palette format the default palette.
    void SetPalette(std::vector<RGBQuad> palette);

    // A full copy: size, pixel format, palette and pixels (which stay shared until either writes).
    void Assign(const TBitmap& source);
    // Takes over source's size, pixel format, palette and pixels without copying them
    // (source is left empty); this bitmap's OnChange stays and runs.
    void Take(TBitmap&& source);
    // Takes over pixel rows that already have this layout (bottom-up, padded to 4 bytes, at
    // least StrideFor(width, format) * height bytes at data) without copying them: a decoder's
    // own block becomes the picture's. release is called once no bitmap uses them any more.
    // Fails with OutOfResources beyond MaxSide or MaxPixelBytes (release is then not called).
    void AdoptPixels(int width, int height, PixelFormat format, std::vector<RGBQuad> palette, std::uint8_t* data,
                     std::function<void()> release);

    // Bottom-up storage: row y of the picture (0 = top) is at Scanline(y).
    std::uint8_t* Scanline(int y) { return Bits() + static_cast<size_t>(height_ - 1 - y) * stride_; }
    const std::uint8_t* Scanline(int y) const { return Bits() + static_cast<size_t>(height_ - 1 - y) * stride_; }
    std::uint8_t* Bits() {
        MakeWritable();
        return bits_ ? bits_->Data : nullptr;
    }
    const std::uint8_t* Bits() const { return bits_ ? bits_->Data : nullptr; }
    // For reading from a bitmap held non-const, without taking a block of its own.
    const std::uint8_t* ConstBits() const { return Bits(); }
    size_t BitsSize() const { return bits_ ? bits_->Size : 0; }

    TColor Pixel(int x, int y) const;

    // Fills the rectangle (clipped to the picture) with a colour.
    void FillRect(Rect rect, TColor color);
    // Copies source's srcRect onto dstRect (same size) pixel for pixel, converting between
    // pixel formats; the parts of either rectangle outside its picture are skipped.
    // CopyMode::Blackness paints dstRect black and reads nothing.
    void CopyRect(Rect dstRect, const TBitmap& source, Rect srcRect, CopyMode mode = CopyMode::SrcCopy);

    // Called after every change of size, pixels or palette (a picture control redraws).
    std::function<void()> OnChange;
    void Changed() const {
        if (OnChange) OnChange();
    }

private:
    // Zero-filled memory from calloc, whose large blocks come as fresh zero pages: a new picture
    // costs no pass over its bytes before it is filled.
    struct PixelBlock {
        std::uint8_t* Data;
        size_t Size;
        std::function<void()> Release;  // for memory taken over from someone else; else free()
        explicit PixelBlock(size_t size);  // fails with OutOfResources
        PixelBlock(std::uint8_t* data, size_t size, std::function<void()> release)
            : Data(data), Size(size), Release(std::move(release)) {}
        ~PixelBlock();
        PixelBlock(const PixelBlock&) = delete;
        PixelBlock& operator=(const PixelBlock&) = delete;
    };
    static std::shared_ptr<PixelBlock> NewBlock(std::uint64_t size);
    void MakeWritable() {
        if (bits_ && bits_.use_count() > 1) CopyBlock();
    }
    void CopyBlock();

    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    PixelFormat format_;
    std::vector<RGBQuad> palette_;
    std::shared_ptr<PixelBlock> bits_;  // none while the picture has no pixels
};

}  // namespace graphics
