/*
 * Builds the integer filter taps for resampling one axis, a run for each output pixel. The short
 * overload hands the whole axis to the long one, which samples Lanczos3 at source pixel centres,
 * normalises and rounds. Positions are measured on the whole axis, so a part gets the same taps as
 * the full table.
 */
#include "graphics/LanczosWeights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace graphics {

namespace {

constexpr double Lobes = 3.0;

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    const double a = std::numbers::pi * x;
    return std::sin(a) / a;
}

}  // namespace

double Lanczos3(double x) { return (x > -Lobes && x < Lobes) ? Sinc(x) * Sinc(x / Lobes) : 0.0; }

AxisWeights LanczosWeights(int from, int to) { return LanczosWeights(from, to, 0, to); }

AxisWeights LanczosWeights(int from, int to, int firstOutput, int outputs) {
    const double scale = static_cast<double>(from) / to;
    const double widening = std::max(scale, 1.0);
    const double support = Lobes * widening;

    AxisWeights w;
    w.Stride = (static_cast<int>(std::ceil(support)) * 2 + 2) & ~1;  // the widest a window can be
    w.First.resize(outputs);
    w.Count.resize(outputs);
    w.Weights.assign(static_cast<size_t>(outputs) * w.Stride, 0);
    std::vector<double> real(w.Stride);
    for (int i = 0; i < outputs; ++i) {
        const int o = firstOutput + i;
        const double centre = (o + 0.5) * scale;
        // The window runs over pixels whose centres lie within support, clipped to the source.
        // From 4 to 2, support is 6 and output 0 has centre 1: first goes from -5 up to 0, last
        // from 7 down to 4, leaving 4 taps.
        const int first = std::max(static_cast<int>(std::floor(centre - support + 0.5)), 0);
        const int last = std::min(static_cast<int>(std::floor(centre + support + 0.5)), from);  // exclusive
        const int count = std::min(last - first, w.Stride);
        double sum = 0.0;
        for (int k = 0; k < count; ++k) {
            real[k] = Lanczos3((first + k + 0.5 - centre) / widening);
            sum += real[k];
        }
        // Fixed point, each weight rounded; what rounding lost or gained goes to the largest, so
        // the sum is exactly One.
        std::int16_t* out = w.Weights.data() + static_cast<size_t>(i) * w.Stride;
        int total = 0, largest = 0;
        for (int k = 0; k < count; ++k) {
            // Dividing by sum also makes up for taps clipped at the edges.
            out[k] = static_cast<std::int16_t>(std::lround(real[k] / sum * AxisWeights::One));
            total += out[k];
            if (out[k] > out[largest]) largest = k;
        }
        out[largest] = static_cast<std::int16_t>(out[largest] + AxisWeights::One - total);
        w.First[i] = first;
        w.Count[i] = count;
    }
    return w;
}

}  // namespace graphics
