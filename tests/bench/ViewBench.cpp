// The view of a picture at a magnification: one screen (1280 x 1024) of it made from a 96 MP
// picture (12000 x 8000) and from a 1 MP one, both ways of scaling, beside the floors: a plain
// copy of the source rows the screen shows, and the resampler making the same output from a
// picture of just the visible part.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Photo.h"
#include "graphics/PictureView.h"
#include "graphics/Resample.h"

namespace {

using graphics::PictureView;
using graphics::Rect;
using graphics::TBitmap;

constexpr int ScreenWidth = 1280, ScreenHeight = 1024;

const TBitmap& Source(int width) {
    static TBitmap large = bench::Photo(12000, 8000), small = bench::Photo(1155, 866);
    return width == 12000 ? large : small;
}

// The screen's rectangle in the middle of the zoomed picture (or all of it, if smaller).
Rect Screen(int width, int height) {
    const int w = std::min(ScreenWidth, width), h = std::min(ScreenHeight, height);
    return Rect{(width - w) / 2, (height - h) / 2, (width - w) / 2 + w, (height - h) / 2 + h};
}

// Args: source width (12000 or 1155), percent, smooth (0 or 1).
void BM_ViewScreen(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    const int percent = static_cast<int>(state.range(1));
    const int width = source.Width() * percent / 100, height = source.Height() * percent / 100;
    const PictureView view(source, width, height,
                           state.range(2) ? PictureView::Scaling::Smooth : PictureView::Scaling::Nearest,
                           graphics::PixelFormat::pf32bit);
    const Rect screen = Screen(width, height);
    for (auto _ : state) {
        TBitmap piece = view.Piece(screen);
        benchmark::DoNotOptimize(piece.Bits());
    }
    state.counters["pixels"] = double(screen.Width()) * screen.Height();
}

// The floor: a plain copy of the source rows and columns that the screen shows.
void BM_CopyVisibleSource(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    const int percent = static_cast<int>(state.range(1));
    const Rect screen = Screen(source.Width() * percent / 100, source.Height() * percent / 100);
    const int left = screen.Left * 100 / percent, top = screen.Top * 100 / percent;
    const int width = std::min(source.Width() - left, screen.Width() * 100 / percent);
    const int height = std::min(source.Height() - top, screen.Height() * 100 / percent);
    std::vector<std::uint8_t> to(std::size_t(width) * 3 * height);
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            std::memcpy(to.data() + std::size_t(y) * width * 3, source.Scanline(top + y) + left * 3, std::size_t(width) * 3);
        benchmark::DoNotOptimize(to.data());
    }
}

// The resampler making the screen's output from a picture of just the part it shows.
void BM_ResampleVisiblePart(benchmark::State& state) {
    const TBitmap& source = Source(static_cast<int>(state.range(0)));
    const int percent = static_cast<int>(state.range(1));
    const Rect screen = Screen(source.Width() * percent / 100, source.Height() * percent / 100);
    TBitmap part(graphics::PixelFormat::pf24bit);
    part.SetSize(std::min(source.Width(), screen.Width() * 100 / percent), std::min(source.Height(), screen.Height() * 100 / percent));
    part.CopyRect(Rect{0, 0, part.Width(), part.Height()}, source,
                  Rect{screen.Left * 100 / percent, screen.Top * 100 / percent, screen.Left * 100 / percent + part.Width(),
                       screen.Top * 100 / percent + part.Height()});
    for (auto _ : state) {
        TBitmap result = graphics::ResampleLanczos(part, screen.Width(), screen.Height());
        benchmark::DoNotOptimize(result.Bits());
    }
}

}  // namespace

BENCHMARK(BM_ViewScreen)->ArgsProduct({{12000, 1155}, {50, 150, 200}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyVisibleSource)->ArgsProduct({{12000}, {50, 150, 200}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleVisiblePart)->ArgsProduct({{12000}, {50}})->Unit(benchmark::kMillisecond);
