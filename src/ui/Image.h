#pragma once
#include <functional>

#include "graphics/Bitmap.h"
#include "graphics/PictureView.h"
#include "graphics/ViewTiles.h"
#include "ui/WinControl.h"

namespace ui {

// Shows a bitmap, or a view of one (the picture at a magnification, made piece by piece as it is
// painted). With AutoSize the control takes the shown picture's size whenever it changes and
// both sides are above 0, and a size asked of it directly is replaced by the picture's (zero
// included). With Stretch the picture is drawn scaled to the control.
class TImage : public TWinControl {
public:
    TImage(TWinControl& parent, int left, int top, int width, int height);

    // The bitmap. A change to it shows it itself again, in place of any view.
    graphics::TBitmap& Picture() { return picture_; }
    const graphics::TBitmap& Picture() const { return picture_; }

    // Takes picture as its bitmap (sharing its pixels) and shows it through the view zoomed
    // makes of that bitmap, until the bitmap changes; the control takes the view's size, never
    // the bitmap's on the way. Only what a paint asks for is made, through a cache of ViewTiles'
    // budget.
    void ShowView(const graphics::TBitmap& picture,
                  const std::function<graphics::PictureView(const graphics::TBitmap&)>& zoomed);
    bool ShowsView() const { return showsView_; }
    // What the control shows: the view, or else the bitmap itself.
    const graphics::PictureView& Shown() const { return tiles_.View(); }
    // The same with the cache its paint draws through, for whatever else shows its pixels.
    graphics::ViewTiles& ShownTiles() { return tiles_; }

    bool AutoSize = false;
    bool Stretch = false;
    // Runs after the control changed its own size (its parent lays itself out again).
    std::function<void()> OnResize;

    void SetBounds(int left, int top, int width, int height) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PictureChanged();
    void FitToShown();
    void Paint(HDC dc, const RECT& dirty);
    graphics::TBitmap picture_;
    graphics::ViewTiles tiles_;  // the shown view and the pieces of it made so far
    bool showsView_ = false;
    bool takingView_ = false;  // the bitmap changes on the way to a view: no fit to it
    graphics::TBitmap paintPiece_;  // a paint's pixels, kept for the next paint of the same size
};

}  // namespace ui
