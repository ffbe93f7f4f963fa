// The open dialog's preview of JPEG files made to cost much: a progressive 8000 x 8000 frame of
// 999 and of 6000 scans without data, and a baseline frame of 65500 x 65500 with a few bytes of
// data; beside them the preview of a real progressive picture of 8000 x 8000 and the plain copy
// of its bytes (the floor). Every file is made in memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Encoders.h"
#include "Photo.h"
#include "base/Exception.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegReader.h"

namespace {

using graphics::TBitmap;
using spitest::Bytes;

const Bytes& RealProgressive() {
    static const Bytes file = [] {
        const TBitmap photo = bench::Photo(8000, 8000);
        spitest::JpegPicture p;
        p.Width = p.Height = 8000;
        p.Progressive = true;
        p.Quality = 90;
        p.Samples.resize(std::size_t{8000} * 8000 * 3);
        std::uint8_t* out = p.Samples.data();
        for (int y = 0; y < 8000; ++y) {
            const std::uint8_t* row = photo.Scanline(y);
            for (int x = 0; x < 8000; ++x, out += 3, row += 3) out[0] = row[2], out[1] = row[1], out[2] = row[0];
        }
        return spitest::WriteJpeg(p);
    }();
    return file;
}

// A 16 x 16 grey baseline file whose frame says 65500 x 65500.
Bytes HugeFrame() {
    spitest::JpegPicture p;
    p.Width = p.Height = 16;
    p.Input = p.Stored = JCS_GRAYSCALE;
    p.Samples.assign(16 * 16, 90);
    Bytes file = spitest::WriteJpeg(p);
    for (std::size_t at = 0; at + 9 < file.size(); ++at)
        if (file[at] == 0xFF && file[at + 1] == 0xC0) {
            file[at + 5] = file[at + 7] = 0xFF;
            file[at + 6] = file[at + 8] = 0xDC;
            break;
        }
    return file;
}

// The preview pane's read; a file it refuses counts as read.
void Preview(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        TBitmap picture;
        try {
            graphics::ReadJpegPreview(file.data(), file.size(), 165, 170, picture);
        } catch (const base::Exception&) {
        }
        benchmark::DoNotOptimize(picture.Empty());
    }
    state.counters["file_KB"] = static_cast<double>(file.size()) / 1024;
}

void BM_CopyBytes_RealProgressive_8000x8000(benchmark::State& state) {
    const Bytes& file = RealProgressive();
    for (auto _ : state) {
        Bytes copy(file.size());
        std::memcpy(copy.data(), file.data(), file.size());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyBytes_RealProgressive_8000x8000)->Unit(benchmark::kMillisecond);

void BM_PreviewRealProgressive_8000x8000(benchmark::State& state) { Preview(state, RealProgressive()); }
BENCHMARK(BM_PreviewRealProgressive_8000x8000)->Unit(benchmark::kMillisecond);

void BM_PreviewEmptyScans_8000x8000(benchmark::State& state) {
    Preview(state, spitest::EmptyScansJpeg(8000, 8000, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_PreviewEmptyScans_8000x8000)->Arg(999)->Arg(6000)->Unit(benchmark::kMillisecond);

void BM_PreviewHugeFrame_65500x65500(benchmark::State& state) { Preview(state, HugeFrame()); }
BENCHMARK(BM_PreviewHugeFrame_65500x65500)->Unit(benchmark::kMillisecond);

}  // namespace
