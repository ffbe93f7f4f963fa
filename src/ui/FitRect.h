#pragma once
// Portable: no Windows header, so the native tests check it.
#include <algorithm>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace ui {

// Where a width x height picture goes in an areaWidth x areaHeight area: centred, at its own
// size when it fits, else scaled down with its aspect kept until it just fits (never below one
// pixel a side). Never scaled up. Empty when the picture or the area is.
constexpr graphics::Rect FitRect(int width, int height, int areaWidth, int areaHeight) {
    if (width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0) return {};
    std::int64_t w = width, h = height;
    if (w > areaWidth || h > areaHeight) {
        // The side that limits more takes the area's length; the other follows, rounded.
        if (w * areaHeight >= h * areaWidth) {
            h = std::max<std::int64_t>(1, (h * areaWidth + w / 2) / w);
            w = areaWidth;
        } else {
            w = std::max<std::int64_t>(1, (w * areaHeight + h / 2) / h);
            h = areaHeight;
        }
    }
    const int left = static_cast<int>((areaWidth - w) / 2), top = static_cast<int>((areaHeight - h) / 2);
    return {left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

}  // namespace ui
