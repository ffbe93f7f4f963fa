#include "ui/Image.h"

#include "ui/Gdi.h"

namespace ui {

TImage::TImage(TWinControl& parent, int left, int top, int width, int height) {
    parent_ = &parent;
    CreateOwn(L"TrapellaControl", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent.Handle(), left, top, width,
              height, "");
    picture_.OnChange = [this] { PictureChanged(); };
}

void TImage::PictureChanged() {
    if (AutoSize && picture_.Width() > 0 && picture_.Height() > 0 &&
        (picture_.Width() != Width() || picture_.Height() != Height())) {
        TWinControl::SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
        if (OnResize) OnResize();
    }
    Invalidate();
}

void TImage::SetBounds(int left, int top, int width, int height) {
    if (AutoSize) {
        width = picture_.Width();
        height = picture_.Height();
    }
    const bool resized = width != Width() || height != Height();
    TWinControl::SetBounds(left, top, width, height);
    if (resized && OnResize) OnResize();
}

LRESULT TImage::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;  // WM_PAINT covers every pixel
    case WM_PAINT: {
        PaintScope scope(Handle());
        RECT client;
        GetClientRect(Handle(), &client);
        if (Stretch) {
            StretchBitmap(scope.Dc(), client, picture_);
        } else {
            DrawBitmap(scope.Dc(), 0, 0, picture_);
        }
        // Whatever the picture leaves uncovered shows the parent's face colour.
        const int coveredW = Stretch && !picture_.Empty() ? client.right : picture_.Width();
        const int coveredH = Stretch && !picture_.Empty() ? client.bottom : picture_.Height();
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        const RECT right = {coveredW, 0, client.right, client.bottom};
        const RECT below = {0, coveredH, std::min<LONG>(coveredW, client.right), client.bottom};
        if (right.left < right.right) FillRect(scope.Dc(), &right, face);
        if (below.top < below.bottom) FillRect(scope.Dc(), &below, face);
        return 0;
    }
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace ui
