// The smooth zoom of a camera-size picture, beside the nearest-neighbour zoom and a plain copy
// of the source's bytes. tests/bench/zoom_vs_pillow.py sets it beside Pillow.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Photo.h"
#include "graphics/Resample.h"
#include "graphics/Stretch.h"

namespace {

using graphics::ResampleOptions;
using graphics::TBitmap;

// Both pictures are built on the first call, whichever width is asked for, and then shared by the
// benchmarks. Callers fetch theirs before the timed loop, so building it is not measured. Any
// width but 6000 gives the 2000 x 1500 picture.
const TBitmap& Source(int width) {
    static TBitmap large = bench::Photo(6000, 4000), medium = bench::Photo(2000, 1500);
    return width == 6000 ? large : medium;
}

// Args: source width (6000 or 2000), percent, instruction set, threads (0: all).
void BM_Lanczos(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    const int percent = static_cast<int>(state.range(1));
    // Google Benchmark passes arguments as integers, so the instruction set travels as its
    // enumerator's number and is cast back here.
    const ResampleOptions options{static_cast<ResampleOptions::Isa>(state.range(2)), static_cast<int>(state.range(3))};
    for (auto _ : state) {
        // Sizes are whole pixels, rounded down: 13 percent of 6000 x 4000 gives 780 x 520. The
        // result is made inside the loop, so its allocation counts too.
        TBitmap result = graphics::ResampleLanczos(source, source.Width() * percent / 100,
                                                   source.Height() * percent / 100, options);
        benchmark::DoNotOptimize(result.Bits());
    }
}

void BM_Nearest(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    const int percent = static_cast<int>(state.range(1));
    for (auto _ : state) {
        // A new target in each pass keeps allocation in the figure, as in BM_Lanczos, which also
        // gets a new bitmap each time.
        TBitmap target(graphics::PixelFormat::pf24bit);
        target.SetSize(source.Width() * percent / 100, source.Height() * percent / 100);
        graphics::StretchNearest(target, source);
        benchmark::DoNotOptimize(target.Bits());
    }
}

// The floor: one plain copy of the source's bytes.
void BM_CopyOfSource(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    // Allocated and cleared before the loop, so the copy writes to memory already in use.
    std::vector<std::uint8_t> to(source.BitsSize());
    for (auto _ : state) {
        std::memcpy(to.data(), source.Bits(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
}

constexpr int Best = static_cast<int>(ResampleOptions::Isa::Best);
constexpr int Sse2 = static_cast<int>(ResampleOptions::Isa::Sse2);

}  // namespace

// Each list follows the order of state.range: width, percent, instruction set, threads. The two
// single cases repeat the 10 percent zoom with Sse2 and with one thread, to set against the first
// row. Wall time is used because CPU time of the calling thread would leave out work done on other
// threads.
BENCHMARK(BM_Lanczos)
    ->ArgsProduct({{6000}, {10, 13, 25, 50, 75, 90}, {Best}, {0}})
    ->ArgsProduct({{2000}, {110, 150, 200}, {Best}, {0}})
    ->Args({6000, 10, Sse2, 0})
    ->Args({6000, 10, Best, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Nearest)->Args({6000, 10})->Args({6000, 50})->Args({2000, 200})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfSource)->Arg(6000)->Arg(2000)->Unit(benchmark::kMillisecond);
