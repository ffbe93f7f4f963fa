#pragma once
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// The picture as it is shown at a magnification, made piece by piece from the full-size picture
// when a piece is asked for: any rectangle holds exactly the pixels the whole zoomed picture
// would hold there, so the whole zoomed picture is never made. Unscaled, it is the picture
// itself, in its own pixel format; zoomed, nearest neighbour (StretchNearest) into the pixel
// format and palette given, or "smooth", Lanczos (ResampleLanczos: 24 or 32 bits), also where the
// zoomed size happens to be the picture's.
class PictureView {
public:
    enum class Scaling { Nearest, Smooth };

    PictureView() = default;
    // The picture itself. source must outlive the view (the main window's full-size picture does).
    static PictureView Itself(const TBitmap& source);
    // source zoomed to width × height. Fails with OutOfResources where a side is beyond what any
    // picture may have (TBitmap::MaxSide): no window could show it.
    PictureView(const TBitmap& source, int width, int height, Scaling scaling, PixelFormat nearestFormat,
                std::vector<RGBQuad> nearestPalette = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0 || !source_ || source_->Empty(); }
    // The picture itself: nothing to make.
    bool Unscaled() const { return itself_; }
    // The pixel format and palette of the pieces.
    PixelFormat Format() const { return format_; }
    const std::vector<RGBQuad>& Palette() const { return palette_; }
    // The full-size picture the view is made from (only for a view that is not empty).
    const TBitmap& Source() const { return *source_; }

    // The rectangle, clipped to the view, as a bitmap of its size. Fails with OutOfResources.
    TBitmap Piece(Rect rect) const;
    // The same drawn onto target's top left (target in Format(), at least the rectangle's size).
    void Draw(TBitmap& target, Rect rect) const;

private:
    const TBitmap* source_ = nullptr;
    bool itself_ = false;
    int width_ = 0, height_ = 0;
    Scaling scaling_ = Scaling::Nearest;
    PixelFormat format_ = PixelFormat::pf24bit;
    std::vector<RGBQuad> palette_;
};

}  // namespace graphics
