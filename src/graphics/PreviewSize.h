#pragma once
#include <algorithm>
#include <cstdint>

namespace graphics {

struct PictureSize {
    int Width = 0, Height = 0;
    bool operator==(const PictureSize&) const = default;
};

// The size a width x height picture is shown at in a box: its own when it fits, else scaled
// down with its aspect kept until it just fits, the other side rounded up (at least 1).
constexpr PictureSize FittedSize(int width, int height, int boxWidth, int boxHeight) {
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
    if (width <= boxWidth && height <= boxHeight) return {width, height};
    const std::int64_t w = width, h = height;
    if (w * boxHeight >= h * boxWidth)
        return {boxWidth, static_cast<int>(std::max<std::int64_t>(1, (h * boxWidth + w - 1) / w))};
    return {static_cast<int>(std::max<std::int64_t>(1, (w * boxHeight + h - 1) / h)), boxHeight};
}

}  // namespace graphics
