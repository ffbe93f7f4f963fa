#pragma once
// The smooth resampler's weights in fixed point. The kernels compiled for AVX2 alone include this,
// so it holds constants only, no template.
namespace graphics {

constexpr int WeightBits = 14;              // fraction bits of a weight
constexpr int WeightOne = 1 << WeightBits;  // a weight of one
constexpr int WeightHalf = WeightOne / 2;   // where a sum starts, so the shift back rounds to nearest

}  // namespace graphics
