#include "common/Placement.h"

namespace spi {

Placement::Placement(std::uint32_t width, std::uint32_t height, const Orientation& orientation, std::uint64_t stride,
                     unsigned bytesPerPixel) {
    shownWidth_ = orientation.SwapsSides() ? height : width;
    shownHeight_ = orientation.SwapsSides() ? width : height;
    // Shown column u and row v of stored pixel (x, y) as u = u0 + ux·x + uy·y, v = v0 + vx·x + vy·y.
    std::int64_t u0 = 0, ux = 1, uy = 0, v0 = 0, vx = 0, vy = 1;
    const std::int64_t w = width, h = height;
    switch (orientation.QuarterTurns % 4) {
    case 1: u0 = 0, ux = 0, uy = 1, v0 = w - 1, vx = -1, vy = 0; break;  // the top right corner goes top left
    case 2: u0 = w - 1, ux = -1, uy = 0, v0 = h - 1, vx = 0, vy = -1; break;
    case 3: u0 = h - 1, ux = 0, uy = -1, v0 = 0, vx = 1, vy = 0; break;  // the top left corner goes top right
    }
    if (orientation.MirrorLeftRight) u0 = shownWidth_ - 1 - u0, ux = -ux, uy = -uy;
    if (orientation.MirrorTopBottom) v0 = shownHeight_ - 1 - v0, vx = -vx, vy = -vy;
    // Rows are bottom-up: shown row v starts at (shownHeight − 1 − v) · stride.
    const auto s = static_cast<std::int64_t>(stride), b = static_cast<std::int64_t>(bytesPerPixel);
    origin_ = static_cast<std::ptrdiff_t>((std::int64_t{shownHeight_} - 1 - v0) * s + u0 * b);
    stepX_ = static_cast<std::ptrdiff_t>(ux * b - vx * s);
    stepY_ = static_cast<std::ptrdiff_t>(uy * b - vy * s);
}

std::ptrdiff_t Placement::At(std::uint32_t x, std::uint32_t y) const {
    return origin_ + stepX_ * static_cast<std::ptrdiff_t>(x) + stepY_ * static_cast<std::ptrdiff_t>(y);
}

}  // namespace spi
