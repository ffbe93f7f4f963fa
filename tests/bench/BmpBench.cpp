/*
 * Measures reading and writing a large 24-bit BMP held in memory. The picture and its two files
 * are built once, on first use, and shared by the benchmarks; both row orders go through the same
 * read loop, so their times compare directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"

namespace {

constexpr int Width = 6000, Height = 4000;

// A 6000 x 4000 24-bit picture (a camera's 24 megapixels) of varied pixels.
const graphics::TBitmap& Photo() {
    static const graphics::TBitmap bitmap = [] {
        graphics::TBitmap b(graphics::PixelFormat::pf24bit);
        b.SetSize(Width, Height);
        for (int y = 0; y < Height; ++y) {
            std::uint8_t* p = b.Scanline(y);
            for (int x = 0; x < Width; ++x, p += 3) {
                // The casts keep the low 8 bits, so the values run through 0 to 255 again and
                // again.
                p[0] = static_cast<std::uint8_t>(x + y);
                p[1] = static_cast<std::uint8_t>(y * 7);
                p[2] = static_cast<std::uint8_t>(x * 3);
            }
        }
        return b;
    }();
    return bitmap;
}

// Its BMP file, and the same with top-down rows (negative height, rows in reverse order).
const std::vector<std::uint8_t>& PhotoFile(bool topDown) {
    static const std::vector<std::uint8_t> bottomUp = graphics::WriteBmp(Photo());
    static const std::vector<std::uint8_t> flipped = [] {
        std::vector<std::uint8_t> file = bottomUp;
        const std::int32_t height = -Height;
        // The height field lies at byte 22, after the 14-byte file header and 8 bytes of the info
        // header. It is written low byte first: -4000 is 0xFFFFF060, stored as 60 F0 FF FF.
        for (int i = 0; i < 4; ++i) file[22 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (8 * i));
        // The pixels are taken to be the file's last BitsSize() bytes; row y of the picture then
        // goes to row y of the file, top row first.
        const std::size_t offset = file.size() - Photo().BitsSize(), stride = Photo().Stride();
        for (int y = 0; y < Height; ++y)
            std::copy(Photo().Scanline(y), Photo().Scanline(y) + stride, file.begin() + offset + y * stride);
        return file;
    }();
    return topDown ? flipped : bottomUp;
}

void ReadPhoto(benchmark::State& state, bool topDown) {
    // Fetched before the loop, so making the file is not timed.
    const std::vector<std::uint8_t>& file = PhotoFile(topDown);
    // One bitmap serves all iterations, so each read after the first replaces an earlier picture.
    graphics::TBitmap bitmap(graphics::PixelFormat::pf24bit);
    for (auto _ : state) {
        graphics::ReadBmp(file.data(), file.size(), bitmap);
        benchmark::DoNotOptimize(bitmap.Bits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

void BM_ReadBmp24_6000x4000(benchmark::State& state) { ReadPhoto(state, false); }
BENCHMARK(BM_ReadBmp24_6000x4000)->Unit(benchmark::kMillisecond);

void BM_ReadBmp24_6000x4000_TopDown(benchmark::State& state) { ReadPhoto(state, true); }
BENCHMARK(BM_ReadBmp24_6000x4000_TopDown)->Unit(benchmark::kMillisecond);

void BM_WriteBmp24_6000x4000(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = graphics::WriteBmp(Photo());
        benchmark::DoNotOptimize(file.data());
    }
    // Counts pixel bytes only, while the read benchmarks count the whole file with its headers.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Photo().BitsSize()));
}
BENCHMARK(BM_WriteBmp24_6000x4000)->Unit(benchmark::kMillisecond);

}  // namespace
