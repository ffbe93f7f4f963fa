/*
 * Turns the program's bitmaps and colour tables into what GDI takes, and draws them. The drawing
 * functions build a DibHeader on the stack for each call and hand GDI the bitmap's own bits with
 * it, so no GDI bitmap is created. An empty bitmap draws nothing.
 */
#include "ui/Gdi.h"

#include <algorithm>
#include <cstring>

namespace ui {

PaletteHandle MakePalette(const std::vector<graphics::RGBQuad>& colors) {
    // Laid out like LOGPALETTE, whose entry array is declared with one element, but with room for
    // 256; further colours are dropped.
    struct {
        WORD Version = 0x300;
        WORD Count = 0;
        PALETTEENTRY Entries[256];
    } log;
    log.Count = static_cast<WORD>(std::min<size_t>(colors.size(), 256));
    for (WORD i = 0; i < log.Count; ++i)
        log.Entries[i] = PALETTEENTRY{colors[i].Red, colors[i].Green, colors[i].Blue, 0};
    return PaletteHandle(CreatePalette(reinterpret_cast<LOGPALETTE*>(&log)));
}

DibHeader::DibHeader(const graphics::TBitmap& bitmap) {
    std::memset(this, 0, sizeof(*this));
    Header.biSize = sizeof(BITMAPINFOHEADER);
    Header.biWidth = bitmap.Width();
    // A positive height tells GDI that the rows run bottom-up.
    Header.biHeight = bitmap.Height();
    Header.biPlanes = 1;
    Header.biBitCount = static_cast<WORD>(graphics::BitsPerPixel(bitmap.Format()));
    Header.biCompression = BI_RGB;
    const auto& palette = bitmap.Palette();
    Header.biClrUsed = static_cast<DWORD>(palette.size());
    std::memcpy(Colors, palette.data(), palette.size() * sizeof(RGBQUAD));
}

void DrawBitmap(HDC dc, int x, int y, const graphics::TBitmap& bitmap) {
    DrawBitmapPart(dc, x, y, bitmap, graphics::Rect{0, 0, bitmap.Width(), bitmap.Height()});
}

void DrawBitmapPart(HDC dc, int x, int y, const graphics::TBitmap& bitmap, graphics::Rect part) {
    // Clips the part to the bitmap while the rest keeps its place: with part.Left at -5 and x at
    // 100, left becomes 0 and drawing starts at 105.
    const int left = std::max(part.Left, 0), top = std::max(part.Top, 0);
    const int right = std::min(part.Right, bitmap.Width()), bottom = std::min(part.Bottom, bitmap.Height());
    if (bitmap.Empty() || right <= left || bottom <= top) return;
    const DibHeader dib(bitmap);
    // The rows are stored bottom-up: the source's y is counted from the last row.
    SetDIBitsToDevice(dc, x + left - part.Left, y + top - part.Top, right - left, bottom - top, left,
                      bitmap.Height() - bottom, 0, bitmap.Height(), bitmap.Bits(), dib.Info(), DIB_RGB_COLORS);
}

void StretchBitmap(HDC dc, const RECT& target, const graphics::TBitmap& bitmap) {
    if (bitmap.Empty()) return;
    const DibHeader dib(bitmap);
    // Drops surplus pixels when shrinking instead of combining them, as the default mode does; the
    // mode stays set on dc afterwards.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                  bitmap.Width(), bitmap.Height(), bitmap.Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
}

COLORREF ButtonFaceColor() { return GetSysColor(COLOR_BTNFACE); }

}  // namespace ui
