#pragma once
#include <memory>
#include <type_traits>
#include <vector>

#include "graphics/Bitmap.h"
#include "ui/Win.h"

namespace ui {

// BeginPaint/EndPaint as a scope: the window is validated even when painting throws, or the
// paint request (and its error box) would come back for ever.
class PaintScope {
public:
    explicit PaintScope(HWND hwnd) : hwnd_(hwnd) { dc_ = BeginPaint(hwnd, &ps_); }
    ~PaintScope() { EndPaint(hwnd_, &ps_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HDC Dc() const { return dc_; }
    // The part of the window the system asks to be painted.
    const RECT& Dirty() const { return ps_.rcPaint; }

private:
    HWND hwnd_;
    HDC dc_;
    PAINTSTRUCT ps_;
};

// GetDC/ReleaseDC as a scope.
class WindowDc {
public:
    explicit WindowDc(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDc() { ReleaseDC(hwnd_, dc_); }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC Dc() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

struct GdiObjectDeleter {
    void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
using PaletteHandle = std::unique_ptr<std::remove_pointer_t<HPALETTE>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

PaletteHandle MakePalette(const std::vector<graphics::RGBQuad>& colors);

// A BITMAPINFO with room for a full colour table, describing a TBitmap's pixel block.
struct DibHeader {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
    explicit DibHeader(const graphics::TBitmap& bitmap);
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(this); }
};

// Draws the bitmap unscaled with its top-left corner at (x, y).
void DrawBitmap(HDC dc, int x, int y, const graphics::TBitmap& bitmap);
// Draws the part of the bitmap inside part (clipped to the bitmap) unscaled, with part's top-left
// corner at (x, y): only those pixels are handed to the system.
void DrawBitmapPart(HDC dc, int x, int y, const graphics::TBitmap& bitmap, graphics::Rect part);
// Draws the whole bitmap stretched onto the rectangle.
void StretchBitmap(HDC dc, const RECT& target, const graphics::TBitmap& bitmap);

COLORREF ButtonFaceColor();

}  // namespace ui
