/*
 * Asks the screen's device context for its colour depth and builds the halftone palette in the
 * blue, green, red order of RGBQuad.
 */
#include "ui/Display.h"

#include "ui/Win.h"

namespace ui {

graphics::PixelFormat DisplayPixelFormat() {
    HDC screen = GetDC(nullptr);
    // Depth is bits per plane times planes: 4 planes of 1 bit make 4, hence pf4bit.
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    switch (bits) {
    case 1: return graphics::PixelFormat::pf1bit;
    case 4: return graphics::PixelFormat::pf4bit;
    case 8: return graphics::PixelFormat::pf8bit;
    case 15:
    case 16: return graphics::PixelFormat::pf16bit;
    case 24: return graphics::PixelFormat::pf24bit;
    default: return graphics::PixelFormat::pf32bit;
    }
}

std::vector<graphics::RGBQuad> HalftonePalette() {
    HDC screen = GetDC(nullptr);
    HPALETTE halftone = CreateHalftonePalette(screen);
    ReleaseDC(nullptr, screen);
    PALETTEENTRY entries[256];
    // The count returned sizes the result, so a failed call, which returns 0, gives an empty
    // palette.
    const UINT count = GetPaletteEntries(halftone, 0, 256, entries);
    DeleteObject(halftone);
    std::vector<graphics::RGBQuad> palette(count);
    for (UINT i = 0; i < count; ++i) palette[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return palette;
}

}  // namespace ui
