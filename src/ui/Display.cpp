#include "ui/Display.h"

#include "ui/Win.h"

namespace ui {

graphics::PixelFormat DisplayPixelFormat() {
    HDC screen = GetDC(nullptr);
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

}  // namespace ui
