/*
 * Scales a picture's two sides independently by a percentage.
 */
#include "view/ZoomSize.h"

#include "base/Numbers.h"

namespace view {

Size ZoomedSize(std::int32_t width, std::int32_t height, int percent) {
    const auto scaled = [percent](std::int32_t side) {
        // Multiplied unsigned, where overflow wraps instead of being undefined; a wrapped product
        // can turn negative.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(side) * static_cast<std::uint32_t>(percent));
        return base::RoundHalfEven(product / 100.0);
    };
    return Size{scaled(width), scaled(height)};
}

}  // namespace view
