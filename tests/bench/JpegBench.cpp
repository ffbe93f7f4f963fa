/*
 * Measures encoding a synthetic picture as a JPEG in memory with the writer's default settings.
 * The picture is made once, before the timed loop, and reported along with the speed is the size
 * of the encoded result.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/JpegWriter.h"

namespace {

// A full-HD 32-bit picture: red across, green down, blue along the diagonal.
const graphics::TBitmap& Gradient() {
    static const graphics::TBitmap bitmap = [] {
        constexpr int Width = 1920, Height = 1080;
        graphics::TBitmap b(graphics::PixelFormat::pf32bit);
        b.SetSize(Width, Height);
        for (int y = 0; y < Height; ++y) {
            std::uint8_t* p = b.Scanline(y);
            for (int x = 0; x < Width; ++x, p += 4) {
                // Each divisor is the largest value its numerator reaches, so the channels span 0
                // to 255 exactly: in the last corner x + y is 1919 + 1079 = 2998.
                p[0] = static_cast<std::uint8_t>((x + y) * 255 / (Width + Height - 2));  // blue
                p[1] = static_cast<std::uint8_t>(y * 255 / (Height - 1));                // green
                p[2] = static_cast<std::uint8_t>(x * 255 / (Width - 1));                 // red
            }
        }
        return b;
    }();
    return bitmap;
}

void BM_WriteJpeg1080p(benchmark::State& state) {
    const graphics::TBitmap& bitmap = Gradient();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> jpeg = graphics::WriteJpeg(bitmap);
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg.data());
    }
    // Throughput counts the raw input at 4 bytes a pixel, 8,294,400 bytes an iteration, not the
    // JPEG's size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bitmap.Width() * bitmap.Height() * 4);
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WriteJpeg1080p)->Unit(benchmark::kMillisecond);

}  // namespace
