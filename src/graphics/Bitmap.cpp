/*
 * Keeps pictures in reference-counted pixel blocks and resizes, converts, fills and copies them.
 * Assign only shares a block; the first write through a non-const accessor makes the writer a
 * copy, so reads should go through the const ones. Conversions between formats go row by row
 * through 32-bit pixels, unpacked by ExpandRow and packed by PackRow, which is handed a
 * nearest-colour lookup over the target's palette. Sizes are checked against the limits before
 * anything is allocated, and a completed change ends by calling Changed.
 */
#include "graphics/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/Exception.h"
#include "graphics/GreyPalette.h"
#include "graphics/PixelRows.h"

namespace graphics {

PixelFormat TBitmap::DefaultPixelFormat = PixelFormat::pf32bit;
std::vector<RGBQuad> TBitmap::DefaultPalette;

// The enumerators' values are the bit counts themselves, so a new format must keep to that.
int BitsPerPixel(PixelFormat format) { return static_cast<int>(format); }

namespace {

bool HasPalette(PixelFormat format) { return BitsPerPixel(format) <= 8; }

// Clips a same-size copy so both rectangles lie within their pictures.
bool ClipCopy(Rect& dst, Rect& src, int dstW, int dstH, int srcW, int srcH) {
    // dx and dy lead from a target pixel to its source pixel, so both pictures' edges can be
    // tested in target coordinates. With dst.Left 0 and src.Left -3, dx is -3 and left becomes 3,
    // which reads source column 0.
    const int dx = src.Left - dst.Left, dy = src.Top - dst.Top;
    int left = std::max({dst.Left, 0, -dx}), top = std::max({dst.Top, 0, -dy});
    int right = std::min({dst.Right, dstW, srcW - dx}), bottom = std::min({dst.Bottom, dstH, srcH - dy});
    if (left >= right || top >= bottom) return false;
    dst = Rect{left, top, right, bottom};
    src = Rect{left + dx, top + dy, right + dx, bottom + dy};
    return true;
}

}  // namespace

TBitmap::TBitmap() : TBitmap(DefaultPixelFormat) {}

TBitmap::TBitmap(PixelFormat format) : format_(format) {
    if (HasPalette(format) && !DefaultPalette.empty()) {
        // Keeps no more entries than the format can index: 2 for 1 bit, 16 for 4 bits.
        palette_.assign(DefaultPalette.begin(),
                        DefaultPalette.begin() + std::min<size_t>(DefaultPalette.size(), 1u << BitsPerPixel(format)));
    }
}

TBitmap::PixelBlock::PixelBlock(size_t size) : Data(static_cast<std::uint8_t*>(std::calloc(size, 1))), Size(size) {
    if (!Data) throw base::OutOfResources();
}

TBitmap::PixelBlock::~PixelBlock() {
    // Runs when the last bitmap sharing the block lets go of it; adopted memory goes back through
    // its owner's callback, calloc's through free.
    if (Release) Release();
    else std::free(Data);
}

std::shared_ptr<TBitmap::PixelBlock> TBitmap::NewBlock(std::uint64_t size) {
    // calloc may return null for zero bytes, which PixelBlock would take for exhausted memory; an
    // empty picture has no block instead.
    if (size == 0) return nullptr;
    try {
        return std::make_shared<PixelBlock>(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        // make_shared's own allocation can fail as well as calloc; callers see the same exception
        // for both.
        throw base::OutOfResources();
    }
}

void TBitmap::CopyBlock() {
    // The copy is complete before bits_ lets go of the shared block, so a failed allocation leaves
    // this bitmap as it was.
    std::shared_ptr<PixelBlock> own = NewBlock(bits_->Size);
    std::memcpy(own->Data, bits_->Data, bits_->Size);
    bits_ = std::move(own);
}

std::uint64_t TBitmap::StrideFor(int width, PixelFormat format) {
    // Three 24-bit pixels take 9 bytes and are padded to 12. The 64-bit result lets callers
    // multiply by the height before narrowing.
    return core::RowBytes(static_cast<std::uint64_t>(width), static_cast<unsigned>(BitsPerPixel(format)));
}

bool TBitmap::WithinLimits(int width, int height, PixelFormat format) {
    return width >= 0 && height >= 0 &&
           core::WithinLimits(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                              static_cast<unsigned>(BitsPerPixel(format)));
}

void TBitmap::SetSize(int width, int height) {
    if (!WithinLimits(width, height, format_)) throw base::OutOfResources();
    const std::uint64_t stride = StrideFor(width, format_);
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(height);
    if (width != width_ || height != height_ || (bits_ && bits_.use_count() > 1)) {
        // NewBlock may throw, so it comes before the new sizes are stored; otherwise they would
        // describe a block that does not exist.
        bits_ = NewBlock(bytes);  // a shared block is left to its other bitmaps, not copied
        width_ = width;
        height_ = height;
        stride_ = static_cast<int>(stride);
    } else if (bits_) {
        // Same size and sole owner: the block is reused, and clearing it by hand gives the zeros a
        // fresh one would have.
        std::memset(bits_->Data, 0, bits_->Size);
    }
    Changed();
}

void TBitmap::SetPixelFormat(PixelFormat format) {
    if (format == format_) return;
    // All the work happens in a separate bitmap, so an exception on the way leaves this one
    // unchanged. That bitmap has no OnChange, so listeners hear of the conversion once, at the
    // end.
    TBitmap converted(format);
    converted.palette_ = HasPalette(format) ? (palette_.empty() ? GreyPalette(1 << BitsPerPixel(format)) : palette_)
                                            : std::vector<RGBQuad>{};
    // Palette formats only: 1u << 32 for true colour would be undefined.
    if (HasPalette(format) && converted.palette_.size() > (1u << BitsPerPixel(format)))
        converted.palette_.resize(1u << BitsPerPixel(format));
    // Must follow the palette setup, and precede the copy, which clips to the target's size and
    // packs into its palette.
    converted.SetSize(width_, height_);
    converted.CopyRect(Rect{0, 0, width_, height_}, *this, Rect{0, 0, width_, height_});
    format_ = format;
    palette_ = std::move(converted.palette_);
    bits_ = std::move(converted.bits_);
    stride_ = converted.stride_;
    Changed();
}

void TBitmap::SetPalette(std::vector<RGBQuad> palette) {
    // A palette picture given no palette of its own falls back to the default one, as it started.
    if (palette.empty() && HasPalette(format_)) palette = DefaultPalette;
    if (palette.size() > 256) palette.resize(256);
    palette_ = std::move(palette);
    Changed();
}

void TBitmap::Assign(const TBitmap& source) {
    if (&source == this) return;
    // Copies first: if memory runs out, this bitmap stays whole as it was.
    std::vector<RGBQuad> palette;
    try {
        palette = source.palette_;
    } catch (const std::bad_alloc&) {
        throw base::OutOfResources();
    }
    format_ = source.format_;
    palette_ = std::move(palette);
    // Only the pointer is copied; the higher use count is what makes the next writer take its own
    // block.
    bits_ = source.bits_;
    width_ = source.width_;
    height_ = source.height_;
    stride_ = source.stride_;
    Changed();
}

void TBitmap::AdoptPixels(int width, int height, PixelFormat format, std::vector<RGBQuad> palette,
                          std::uint8_t* data, std::function<void()> release) {
    // Checked before release is moved into a block, because a block's destructor would call it.
    if (!WithinLimits(width, height, format)) throw base::OutOfResources();
    const std::uint64_t stride = StrideFor(width, format);
    std::shared_ptr<PixelBlock> block;
    try {
        block = std::make_shared<PixelBlock>(data, static_cast<size_t>(stride * height), std::move(release));
    } catch (const std::bad_alloc&) {
        throw base::OutOfResources();
    }
    TBitmap adopted(format);
    // Goes through SetPalette for its 256-entry cap and its fallback to the default palette.
    adopted.SetPalette(std::move(palette));
    adopted.bits_ = std::move(block);
    adopted.width_ = width;
    adopted.height_ = height;
    adopted.stride_ = static_cast<int>(stride);
    Take(std::move(adopted));
}

void TBitmap::Take(TBitmap&& source) {
    if (&source == this) return;
    format_ = source.format_;
    palette_ = std::move(source.palette_);
    bits_ = std::move(source.bits_);
    width_ = std::exchange(source.width_, 0);
    height_ = std::exchange(source.height_, 0);
    stride_ = std::exchange(source.stride_, 0);
    // A moved-from vector has no guaranteed content, so it is cleared to leave source truly empty.
    source.palette_.clear();
    source.bits_.reset();
    Changed();
}

TColor TBitmap::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
    std::uint32_t bgrx;
    ExpandRow(Scanline(y), format_, palette_, x, 1, &bgrx);
    // The expanded pixel has red in bits 16 to 23, while TColor has it lowest: 0x112233 becomes
    // 0x332211.
    return MakeColor((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
}

void TBitmap::FillRect(Rect rect, TColor color) {
    rect.Left = std::max(rect.Left, 0);
    rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, width_);
    rect.Bottom = std::min(rect.Bottom, height_);
    if (rect.Left >= rect.Right || rect.Top >= rect.Bottom) return;
    const int count = rect.Width();
    std::vector<std::uint32_t> row(count, ToBgrx(color));
    NearestColor nearest(palette_);
    // Only the first row is packed from colours; this non-const Scanline also gives the bitmap its
    // own block, so the pointers taken below refer to one block.
    PackRow(Scanline(rect.Top), format_, nearest, rect.Left, count, row.data());
    const int bits = BitsPerPixel(format_);
    for (int y = rect.Top + 1; y < rect.Bottom; ++y) {
        if (bits >= 8) {
            std::memcpy(Scanline(y) + rect.Left * bits / 8, Scanline(rect.Top) + rect.Left * bits / 8,
                        static_cast<size_t>(count) * bits / 8);
        } else {
            // Below 8 bits a row's edge can fall inside a byte, as at x = 1 with 4 bits, so a byte
            // copy would overwrite neighbouring pixels.
            PackRow(Scanline(y), format_, nearest, rect.Left, count, row.data());
        }
    }
    Changed();
}

void TBitmap::CopyRect(Rect dst, const TBitmap& source, Rect src, CopyMode mode) {
    if (mode == CopyMode::Blackness) {
        FillRect(dst, clBlack);
        return;
    }
    // There is no stretching: unequal sizes copy nothing and do not call Changed.
    if (dst.Width() != src.Width() || dst.Height() != src.Height()) return;
    if (!ClipCopy(dst, src, width_, height_, source.width_, source.height_)) return;
    const int count = dst.Width();
    const int bits = BitsPerPixel(format_);
    // Raw bytes can be copied only if pixels start on byte boundaries and mean the same in both
    // pictures; 8-bit indices do so only with equal palettes.
    if (source.format_ == format_ && bits >= 8 && (bits > 8 || source.palette_ == palette_)) {
        const size_t bytes = static_cast<size_t>(count) * bits / 8;
        for (int y = 0; y < dst.Height(); ++y)
            std::memmove(Scanline(dst.Top + y) + dst.Left * bits / 8,
                         source.Scanline(src.Top + y) + src.Left * bits / 8, bytes);
    } else {
        std::vector<std::uint32_t> row(count);
        NearestColor nearest(palette_);
        for (int y = 0; y < dst.Height(); ++y) {
            // source is const, so reading it never detaches its block, even while this bitmap
            // takes its own copy to write to.
            ExpandRow(source.Scanline(src.Top + y), source.format_, source.palette_, src.Left, count, row.data());
            PackRow(Scanline(dst.Top + y), format_, nearest, dst.Left, count, row.data());
        }
    }
    Changed();
}

}  // namespace graphics
