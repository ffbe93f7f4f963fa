/*
 * Derives the cut-out window's width from its height and a reference size, and builds the caption
 * that shows both sides.
 */
#include "cutout/SizeRule.h"

#include "base/Numbers.h"

namespace cutout {

std::int32_t WidthForHeight(std::int32_t clientHeight, std::int32_t refWidth, std::int32_t refHeight,
                            std::int32_t currentWidth) {
    if (refHeight < 1) return currentWidth;
    // Multiplied as unsigned because signed overflow is undefined; 65536 × 32768 wraps to
    // -2147483648.
    const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(clientHeight) *
                                                   static_cast<std::uint32_t>(refWidth));
    return base::RoundHalfEven(static_cast<double>(product) / refHeight);
}

std::string SizeCaption(int clientWidth, int clientHeight) {
    return "切り出し範囲(" + base::IntToStr(clientWidth) + "," + base::IntToStr(clientHeight) + ")";
}

}  // namespace cutout
