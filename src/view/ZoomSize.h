#pragma once
#include <cstdint>

namespace view {

// The magnifications the zoom window offers and the settings keep, in percent.
constexpr int MinPercent = 10;
constexpr int MaxPercent = 200;

struct Size {
    std::int32_t Width = 0, Height = 0;
    bool operator==(const Size&) const = default;
};

// The picture's size at percent: each side × percent in 32-bit arithmetic, divided by 100 in
// floating point, rounded half to even (301 at 50 % gives 150).
Size ZoomedSize(std::int32_t width, std::int32_t height, int percent);

}  // namespace view
