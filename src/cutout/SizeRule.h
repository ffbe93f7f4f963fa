#pragma once
#include <cstdint>
#include <string>

namespace cutout {

// The cut-out window's width for a client height under the reference ratio: the product in
// 32-bit integer arithmetic (wrapping as such), the quotient in floating point, rounded half to
// even. A reference height below 1 has no ratio: the width stays as it is.
std::int32_t WidthForHeight(std::int32_t clientHeight, std::int32_t refWidth, std::int32_t refHeight,
                            std::int32_t currentWidth);

// The caption that shows the size: 切り出し範囲(W,H).
std::string SizeCaption(int clientWidth, int clientHeight);

}  // namespace cutout
