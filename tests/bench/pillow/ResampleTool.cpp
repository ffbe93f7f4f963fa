// The resampler on a raw RGB picture, for tests/bench/pillow/zoom_vs_pillow.py:
//   trapella_resample_tool IN.rgb WIDTH HEIGHT TO_WIDTH TO_HEIGHT REPEATS OUT.rgb
// Prints the best of REPEATS runs, in seconds, of the Lanczos resample, of the nearest-neighbour
// stretch to the same size, and of a plain copy of the source's bytes (the floor); writes the
// Lanczos result as raw RGB.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "graphics/Resample.h"
#include "graphics/Stretch.h"

namespace {

using graphics::TBitmap;

// Smallest time of the runs, in seconds. There is no warm-up, so the first run counts like the
// rest; with repeats at 0, run is not called and 1e9 comes back.
double Best(int repeats, const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < repeats; ++i) {
        // A steady clock is not moved by changes to the system time, so the difference cannot turn
        // negative.
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    // Seven arguments and the program's name make eight.
    if (argc != 8) {
        std::fprintf(stderr, "usage: %s IN.rgb WIDTH HEIGHT TO_WIDTH TO_HEIGHT REPEATS OUT.rgb\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const int toWidth = std::atoi(argv[4]), toHeight = std::atoi(argv[5]), repeats = std::atoi(argv[6]);
    std::ifstream in(argv[1], std::ios::binary);
    // A file that cannot be opened gives an empty vector, which the size check below turns away
    // for any real width and height.
    const std::vector<char> rgb{std::istreambuf_iterator<char>(in), {}};
    // The cast comes first so that the whole product is computed in size_t. A 6000 x 4000 picture
    // needs exactly 72,000,000 bytes.
    if (rgb.size() != static_cast<size_t>(width) * height * 3) {
        std::fprintf(stderr, "%s is not %dx%d RGB\n", argv[1], width, height);
        return 2;
    }
    TBitmap source(graphics::PixelFormat::pf24bit);
    source.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        // The input rows are packed end to end, while the bitmap's rows are reached through
        // Scanline, so nothing here depends on its stride or row order. Red and blue change
        // places, as the bitmap keeps blue first: RGB 10, 20, 30 is stored as 30, 20, 10.
        std::uint8_t* row = source.Scanline(y);
        const char* from = rgb.data() + static_cast<size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<std::uint8_t>(from[3 * x + 2]);
            row[3 * x + 1] = static_cast<std::uint8_t>(from[3 * x + 1]);
            row[3 * x + 2] = static_cast<std::uint8_t>(from[3 * x]);
        }
    }

    TBitmap result;
    // Each run replaces result, and the last one is what gets written to OUT.rgb.
    const double lanczos = Best(repeats, [&] { result = graphics::ResampleLanczos(source, toWidth, toHeight); });
    const double nearest = Best(repeats, [&] {
        TBitmap target(graphics::PixelFormat::pf24bit);
        target.SetSize(toWidth, toHeight);
        graphics::StretchNearest(target, source);
    });
    std::vector<std::uint8_t> copy(source.BitsSize());
    const double floor = Best(repeats, [&] { std::memcpy(copy.data(), source.ConstBits(), copy.size()); });
    // The one line on standard output, in fixed order: Lanczos, nearest, copy. Messages about bad
    // input go to standard error, so they don't mix with the figures.
    std::printf("%.6f %.6f %.6f\n", lanczos, nearest, floor);

    // The output is packed like the input, without row padding, and the swap of red and blue is
    // undone.
    std::vector<char> out(static_cast<size_t>(toWidth) * toHeight * 3);
    for (int y = 0; y < toHeight; ++y) {
        const std::uint8_t* row = result.Scanline(y);
        char* to = out.data() + static_cast<size_t>(y) * toWidth * 3;
        for (int x = 0; x < toWidth; ++x) {
            to[3 * x] = static_cast<char>(row[3 * x + 2]);
            to[3 * x + 1] = static_cast<char>(row[3 * x + 1]);
            to[3 * x + 2] = static_cast<char>(row[3 * x]);
        }
    }
    // The temporary stream is flushed and closed at the end of this statement, before the program
    // returns.
    std::ofstream(argv[7], std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    return 0;
}
