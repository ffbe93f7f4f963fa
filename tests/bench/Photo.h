#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace bench {

// A photo-like picture: smooth shading, fine detail and some noise, so a JPEG of it is of a
// camera's size.
inline graphics::TBitmap Photo(int width, int height) {
    graphics::TBitmap picture(graphics::PixelFormat::pf24bit);
    picture.SetSize(width, height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = picture.Scanline(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1103515245 + 12345;
                const double shade = 110 + 70 * std::sin(x / (300.0 + 70 * c)) * std::cos(y / 240.0);
                const double detail = 25 * std::sin((x + 3 * y) / (6.0 + c));
                *p++ = static_cast<std::uint8_t>(std::clamp(shade + detail + (noise >> 28) - 8.0, 0.0, 255.0));
            }
    }
    return picture;
}

}  // namespace bench
