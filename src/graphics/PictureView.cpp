/*
 * Makes parts of a zoomed picture on request, from a source it only points to. Construction
 * settles size, pixel format and palette and makes no zoomed pixels. Piece clips its rectangle and
 * fills a bitmap through Draw, except that a smooth piece comes straight from the resampler. Draw
 * chooses between a plain copy, Lanczos and nearest neighbour.
 */
#include "graphics/PictureView.h"

#include <algorithm>

#include "base/Exception.h"
#include "graphics/Resample.h"
#include "graphics/Stretch.h"

namespace graphics {

// Size, format and palette are copied now but pixels are read later, so a source changed in
// between no longer matches its view.
PictureView PictureView::Itself(const TBitmap& source) {
    PictureView view;
    view.source_ = &source;
    view.itself_ = true;
    view.width_ = source.Width();
    view.height_ = source.Height();
    view.format_ = source.Format();
    view.palette_ = source.Palette();
    return view;
}

PictureView::PictureView(const TBitmap& source, int width, int height, Scaling scaling, PixelFormat nearestFormat,
                         std::vector<RGBQuad> nearestPalette)
    : source_(&source), width_(std::max(width, 0)), height_(std::max(height, 0)), scaling_(scaling) {
    if (width_ > TBitmap::MaxSide || height_ > TBitmap::MaxSide) throw base::OutOfResources();
    if (scaling == Scaling::Smooth) {
        // Smooth scaling blends colours, so palette_ stays empty here.
        format_ = source.Format() == PixelFormat::pf32bit ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    } else {
        // A bitmap made in that format gets the palette it would start with.
        TBitmap probe(nearestFormat);
        if (!nearestPalette.empty()) probe.SetPalette(std::move(nearestPalette));
        format_ = nearestFormat;
        palette_ = probe.Palette();
    }
}

TBitmap PictureView::Piece(Rect rect) const {
    rect.Left = std::max(rect.Left, 0), rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min(rect.Right, width_), rect.Bottom = std::min(rect.Bottom, height_);
    // Clipping can leave nothing: Left 50 in a view 40 wide gives a negative width.
    if (Empty() || rect.Width() <= 0 || rect.Height() <= 0) return TBitmap(format_);
    if (!Unscaled() && scaling_ == Scaling::Smooth) return ResampleLanczosPart(*source_, width_, height_, rect);
    TBitmap piece(format_);
    if (!palette_.empty()) piece.SetPalette(palette_);
    piece.SetSize(rect.Width(), rect.Height());
    Draw(piece, rect);
    return piece;
}

// Uses rect as given, without Piece's clipping, so the caller must keep it inside the view.
void PictureView::Draw(TBitmap& target, Rect rect) const {
    if (Empty()) return;
    if (Unscaled()) {
        target.CopyRect(Rect{0, 0, rect.Width(), rect.Height()}, *source_, rect);
    } else if (scaling_ == Scaling::Smooth) {
        const TBitmap piece = ResampleLanczosPart(*source_, width_, height_, rect);
        target.CopyRect(Rect{0, 0, piece.Width(), piece.Height()}, piece, Rect{0, 0, piece.Width(), piece.Height()});
    } else {
        StretchNearestPart(target, *source_, width_, height_, rect);
    }
}

}  // namespace graphics
