#pragma once
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// The picture as it is shown at a magnification, made piece by piece from the full-size picture
// when a piece is asked for: any rectangle holds exactly the pixels the whole zoomed picture
// would hold there, so the whole zoomed picture is never made. At the picture's own size it is
// the picture itself, in its own pixel format; otherwise nearest neighbour (StretchNearest) into
// the pixel format and palette given, or "smooth", Lanczos (ResampleLanczos: 24 or 32 bits).
class PictureView {
public:
    enum class Scaling { Nearest, Smooth };

    PictureView() = default;
    // source must outlive the view (the main window's full-size picture does).
    PictureView(const TBitmap& source, int width, int height, Scaling scaling, PixelFormat nearestFormat,
                std::vector<RGBQuad> nearestPalette = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0 || !source_ || source_->Empty(); }
    // At the picture's own size: the view is the picture, nothing to make.
    bool Unscaled() const;
    // The pixel format and palette of the pieces.
    PixelFormat Format() const { return format_; }
    const std::vector<RGBQuad>& Palette() const { return palette_; }

    // The rectangle, clipped to the view, as a bitmap of its size. Fails with OutOfResources.
    TBitmap Piece(Rect rect) const;
    // The same drawn onto target's top left (target in Format(), at least the rectangle's size).
    void Draw(TBitmap& target, Rect rect) const;

private:
    const TBitmap* source_ = nullptr;
    int width_ = 0, height_ = 0;
    Scaling scaling_ = Scaling::Nearest;
    PixelFormat format_ = PixelFormat::pf24bit;
    std::vector<RGBQuad> palette_;
};

}  // namespace graphics
