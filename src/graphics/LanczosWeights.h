#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "graphics/WeightBits.h"

namespace graphics {

// The weights that resample one axis from `from` to `to` pixels with a three-lobe Lanczos
// filter, as fixed-point integers. Pixel i covers [i, i + 1); output pixel o is centred on
// source position (o + 0.5)·from/to. When shrinking, the filter is widened by from/to so that
// every source pixel contributes (no aliasing). The weights of each output pixel sum to exactly
// One, so flat areas stay flat.
struct AxisWeights {
    static constexpr int Bits = WeightBits;
    static constexpr int One = WeightOne;

    int Stride = 0;                     // weights held per output pixel: the most taps, made even
    std::vector<int> First;             // first source pixel of each output pixel
    std::vector<int> Count;             // how many source pixels from First (at most Stride)
    std::vector<std::int16_t> Weights;  // Stride per output pixel, zeros after Count

    const std::int16_t* Of(int output) const { return Weights.data() + static_cast<std::size_t>(output) * Stride; }
};

// from and to are at least 1.
AxisWeights LanczosWeights(int from, int to);
// The same weights for outputs firstOutput … firstOutput + outputs - 1 alone (index 0 is
// firstOutput), for a part of the resampled picture.
AxisWeights LanczosWeights(int from, int to, int firstOutput, int outputs);

// The filter itself: sinc(x)·sinc(x/3) inside (-3, 3), 0 outside.
double Lanczos3(double x);

}  // namespace graphics
