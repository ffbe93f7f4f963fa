// Zooming a large picture, beside a plain copy of the same number of output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/Stretch.h"

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;

const TBitmap& Source(PixelFormat format) {
    static TBitmap pictures[2];
    TBitmap& picture = pictures[format == PixelFormat::pf24bit ? 0 : 1];
    if (picture.Empty()) {
        picture = TBitmap(format);
        picture.SetSize(6000, 4000);
        for (size_t i = 0; i < picture.BitsSize(); ++i) picture.Bits()[i] = static_cast<std::uint8_t>(i * 7);
    }
    return picture;
}

void BM_Stretch(benchmark::State& state) {
    const auto format = static_cast<PixelFormat>(state.range(0));
    const int percent = static_cast<int>(state.range(1));
    const TBitmap& source = Source(format);
    TBitmap target(format);
    target.SetSize(6000 * percent / 100, 4000 * percent / 100);
    // A new block's pages are mapped when first written: touched here, the loop times the stretch alone.
    target.FillRect({0, 0, target.Width(), target.Height()}, graphics::clBlack);
    for (auto _ : state) {
        graphics::StretchNearest(target, source);
        benchmark::DoNotOptimize(target.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * target.BitsSize());
}

// The floor: copying as many bytes as the stretch writes.
void BM_CopyOfOutputSize(benchmark::State& state) {
    const auto format = static_cast<PixelFormat>(state.range(0));
    const int percent = static_cast<int>(state.range(1));
    const size_t bytes = TBitmap::StrideFor(6000 * percent / 100, format) * (4000 * percent / 100);
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
}

}  // namespace

BENCHMARK(BM_Stretch)->ArgsProduct({{24, 32}, {200, 50}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfOutputSize)->ArgsProduct({{24, 32}, {200, 50}})->Unit(benchmark::kMillisecond);
