/*
 * Keeps a bitmap and paints it in a child window, either stretched or through a view that may
 * magnify it. A change of the bitmap arrives through its OnChange callback, which puts the plain
 * bitmap back as the view, fits the control to it under AutoSize and invalidates the window.
 * WM_PAINT then draws the dirty part of that view, so the view has to be set before the control is
 * fitted.
 */
#include "ui/Image.h"

#include "ui/Gdi.h"

namespace ui {

TImage::TImage(TWinControl& parent, int left, int top, int width, int height) {
    parent_ = &parent;
    CreateOwn(L"TrapellaControl", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent.Handle(), left, top, width,
              height, "");
    tiles_.SetView(graphics::PictureView::Itself(picture_));
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
    showsView_ = false;
    tiles_.SetView(graphics::PictureView::Itself(picture_));
    if (!takingView_) FitToShown();
}

void TImage::ShowView(const graphics::TBitmap& picture,
                      const std::function<graphics::PictureView(const graphics::TBitmap&)>& zoomed) {
    // Assign sets off PictureChanged, which resets the view and showsView_, so both are set after
    // it. The flag holds back the fit in between, and OnResize runs at most once, for the view's
    // size.
    takingView_ = true;
    picture_.Assign(picture);
    takingView_ = false;
    tiles_.SetView(zoomed(picture_));
    showsView_ = true;
    FitToShown();
}

void TImage::FitToShown() {
    const graphics::PictureView& shown = Shown();
    if (AutoSize && shown.Width() > 0 && shown.Height() > 0 && (shown.Width() != Width() || shown.Height() != Height())) {
        // The base method is called directly, as our own SetBounds would run OnResize a second
        // time.
        TWinControl::SetBounds(Left(), Top(), shown.Width(), shown.Height());
        if (OnResize) OnResize();
    }
    Invalidate();
}

void TImage::SetBounds(int left, int top, int width, int height) {
    if (AutoSize) {
        width = Shown().Width();
        height = Shown().Height();
    }
    // Compared before the base call changes the size; a mere move does not run OnResize.
    const bool resized = width != Width() || height != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (resized && OnResize) OnResize();
}

void TImage::Paint(HDC dc, const RECT& dirty) {
    RECT client;
    GetClientRect(Handle(), &client);
    const graphics::PictureView& shown = Shown();
    int coveredW = shown.Width(), coveredH = shown.Height();
    if (Stretch) {
        StretchBitmap(dc, client, picture_);
        if (!picture_.Empty()) coveredW = client.right, coveredH = client.bottom;
    } else if (!shown.Empty()) {
        // Only the part the system asks for: a zoomed camera picture is never made whole.
        const graphics::Rect part{std::max<int>(dirty.left, 0), std::max<int>(dirty.top, 0),
                                  std::min<int>(dirty.right, shown.Width()), std::min<int>(dirty.bottom, shown.Height())};
        // Fails when the dirty area lies beside the picture: for a picture 200 wide and a dirty
        // area from 250 to 300, part would run from 250 to 200.
        if (part.Width() > 0 && part.Height() > 0) {
            if (shown.Unscaled()) {
                DrawBitmapPart(dc, part.Left, part.Top, shown.Source(), part);
            } else {
                // The piece must match the view's format and palette. This check precedes the size
                // check, which then sizes a newly made piece.
                if (paintPiece_.Format() != shown.Format() || paintPiece_.Palette() != shown.Palette()) {
                    paintPiece_ = graphics::TBitmap(shown.Format());
                    if (!shown.Palette().empty()) paintPiece_.SetPalette(shown.Palette());
                }
                if (paintPiece_.Width() != part.Width() || paintPiece_.Height() != part.Height())
                    paintPiece_.SetSize(part.Width(), part.Height());
                tiles_.Draw(paintPiece_, part);
                DrawBitmap(dc, part.Left, part.Top, paintPiece_);
            }
        }
    }
    // Whatever the picture leaves uncovered shows the parent's face colour.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    // The strips do not overlap. A 200x150 picture in a 300x200 client leaves x 200 to 300 at full
    // height, and y 150 to 200 below the picture only.
    const RECT right = {coveredW, 0, client.right, client.bottom};
    const RECT below = {0, coveredH, std::min<LONG>(coveredW, client.right), client.bottom};
    if (right.left < right.right) FillRect(dc, &right, face);
    if (below.top < below.bottom) FillRect(dc, &below, face);
}

LRESULT TImage::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
        PaintScope scope(Handle());
        Paint(scope.Dc(), scope.Dirty());
        return 0;
    }
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace ui
