// A 640×480 cut-out of a 24 MP 4:2:0 JPEG saved losslessly (the crop of coefficients and the
// decode of the cut that checks it against the pixels on show), beside jpegtran -crop of the
// same file, today's q90 save of the same cut-out, and a plain copy of the file's bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Photo.h"
#include "graphics/JpegCrop.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"

namespace {

using graphics::Rect;
using graphics::TBitmap;

constexpr Rect Cut{2976, 1760, 2976 + 640, 1760 + 480};  // on the 16-pixel grid, mid-picture

const std::vector<std::uint8_t>& File() {
    static const std::vector<std::uint8_t> file = graphics::WriteJpeg(bench::Photo(6000, 4000));
    return file;
}

const std::string& FileOnDisk() {
    static const std::string path = [] {
        char name[] = "/tmp/trapella-bench-XXXXXX";
        const int fd = mkstemp(name);
        (void)!write(fd, File().data(), File().size());
        close(fd);
        return std::string(name);
    }();
    return path;
}

void BM_LosslessCutAndCheck(benchmark::State& state) {
    File();  // made before the timing
    for (auto _ : state) {
        const std::vector<std::uint8_t> cut = graphics::CropJpegLossless(File().data(), File().size(), Cut);
        TBitmap decoded;
        graphics::ReadJpeg(cut.data(), cut.size(), decoded);
        benchmark::DoNotOptimize(decoded.Bits());
    }
}

void BM_JpegtranCrop(benchmark::State& state) {
    FileOnDisk();
    const std::string command = "jpegtran -copy icc -crop 640x480+2976+1760 " + FileOnDisk() + " > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("jpegtran failed");
}

void BM_Q90Save(benchmark::State& state) {
    static const TBitmap photo = bench::Photo(6000, 4000);
    for (auto _ : state) {
        TBitmap capture(graphics::PixelFormat::pf24bit);
        capture.SetSize(640, 480);
        capture.CopyRect({0, 0, 640, 480}, photo, Cut);
        benchmark::DoNotOptimize(graphics::WriteJpeg(capture));
    }
}

// The floor: one plain copy of the file's bytes.
void BM_CopyOfFile(benchmark::State& state) {
    std::vector<std::uint8_t> to(File().size());
    for (auto _ : state) {
        std::memcpy(to.data(), File().data(), to.size());
        benchmark::DoNotOptimize(to.data());
    }
}

}  // namespace

BENCHMARK(BM_LosslessCutAndCheck)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegtranCrop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Q90Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyOfFile)->Unit(benchmark::kMillisecond);
