#include "graphics/Resample.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "base/Exception.h"
#include "graphics/LanczosWeights.h"
#include "graphics/ParallelParts.h"
#include "graphics/PixelRows.h"
#include "graphics/ResampleKernels.h"

namespace graphics {

namespace {

using resample::ColumnBytes;
using resample::GroupRows;
using resample::Kernels;

// Row addresses of a bottom-up block, taken once so that threads never touch the bitmap itself
// (its copy-on-write check is not made for them).
template <typename Byte>
struct RowsOf {
    Byte* Bits;
    int Height;
    int Stride;
    Byte* operator()(int y) const { return Bits + static_cast<size_t>(Height - 1 - y) * Stride; }
};
RowsOf<const std::uint8_t> ReadRows(const TBitmap& b) { return {b.Bits(), b.Height(), b.Stride()}; }
RowsOf<std::uint8_t> WriteRows(TBitmap& b) { return {b.Bits(), b.Height(), b.Stride()}; }

int PixelBytes(PixelFormat format) { return format == PixelFormat::pf32bit ? 4 : 3; }
bool Direct(PixelFormat format) { return format == PixelFormat::pf24bit || format == PixelFormat::pf32bit; }

// Below this much work (weight products) a second thread costs more than it saves.
constexpr double WorkForThreads = 4e6;
// Bytes of a row summed at a time: the rows a window spans stay in the cache from one output
// row to the next.
constexpr size_t StripBytes = 8192;

double MeanTaps(const AxisWeights& w) {
    double sum = 0;
    for (int c : w.Count) sum += c;
    return w.Count.empty() ? 0 : sum / w.Count.size();
}

// in and out have the same pixel bytes; out has in's width.
void VerticalPass(TBitmap& out, const TBitmap& in, const AxisWeights& w, const Kernels& kernels, int threads) {
    const size_t rowBytes = static_cast<size_t>(in.Width()) * PixelBytes(in.Format());
    const size_t strips = (rowBytes + StripBytes - 1) / StripBytes;
    const auto src = ReadRows(in);
    const auto dst = WriteRows(out);
    std::vector<std::vector<const std::uint8_t*>> rowLists(threads, std::vector<const std::uint8_t*>(w.Stride));
    ParallelParts(out.Height(), threads, [&](int part, int y0, int y1) {
        const std::uint8_t** rows = rowLists[part].data();
        for (size_t s = 0; s < strips; ++s) {
            const size_t from = rowBytes * s / strips, to = rowBytes * (s + 1) / strips;
            for (int y = y0; y < y1; ++y) {
                const int first = w.First[y], count = w.Count[y];
                for (int k = 0; k < count; ++k) rows[k] = src(first + k) + from;
                kernels.SumRows(dst(y) + from, rows, w.Of(y), count, to - from);
            }
        }
    });
}

// out has in's height; in may have any pixel format.
void HorizontalPass(TBitmap& out, const TBitmap& in, const AxisWeights& w, const Kernels& kernels, int threads) {
    const int groups = (in.Height() + GroupRows - 1) / GroupRows;
    const int parts = std::min(threads, groups);
    const int outBytes = PixelBytes(out.Format()), inBytes = PixelBytes(in.Format());
    struct Buffers {
        std::vector<std::uint8_t> Columns, Sums, Spare;  // Spare: where the rows past the last go
        std::vector<std::uint32_t> Expanded;             // rows of other formats as 4-byte pixels
    };
    std::vector<Buffers> buffers(parts);
    for (Buffers& b : buffers) {
        b.Columns.resize(static_cast<size_t>(in.Width()) * ColumnBytes);
        b.Sums.resize(static_cast<size_t>(out.Width()) * ColumnBytes);
        b.Spare.resize(static_cast<size_t>(out.Width()) * outBytes);
        if (!Direct(in.Format())) b.Expanded.resize(static_cast<size_t>(in.Width()) * GroupRows);
    }
    const auto src = ReadRows(in);
    const auto dst = WriteRows(out);
    ParallelParts(groups, parts, [&](int part, int g0, int g1) {
        Buffers& b = buffers[part];
        const std::uint8_t* from[GroupRows];
        std::uint8_t* to[GroupRows];
        for (int g = g0; g < g1; ++g) {
            const int top = g * GroupRows, rows = std::min(GroupRows, in.Height() - top);
            for (int r = 0; r < GroupRows; ++r) {
                const int y = top + std::min(r, rows - 1);  // past the last row: the last again
                if (Direct(in.Format())) {
                    from[r] = src(y);
                } else {
                    std::uint32_t* expanded = b.Expanded.data() + static_cast<size_t>(r) * in.Width();
                    if (r < rows) ExpandRow(src(y), in.Format(), in.Palette(), 0, in.Width(), expanded);
                    from[r] = reinterpret_cast<const std::uint8_t*>(expanded);
                }
                to[r] = r < rows ? dst(top + r) : b.Spare.data();
            }
            kernels.FillColumns(b.Columns.data(), from, in.Width(), Direct(in.Format()) ? inBytes : 4);
            kernels.SumColumns(b.Sums.data(), b.Columns.data(), w.First.data(), w.Count.data(), w.Weights.data(),
                               w.Stride, out.Width());
            kernels.ScatterColumns(to, b.Sums.data(), out.Width(), outBytes);
        }
    });
}

const Kernels& KernelsFor(ResampleOptions::Isa isa) {
    using resample::Isa;
    const Isa chosen = isa == ResampleOptions::Isa::Plain  ? Isa::Plain
                       : isa == ResampleOptions::Isa::Sse2 ? Isa::Sse2
                       : isa == ResampleOptions::Isa::Avx2 ? Isa::Avx2
                                                           : resample::BestIsa();
    return resample::KernelsFor(resample::Supported(chosen) ? chosen : Isa::Plain);
}

}  // namespace

TBitmap ResampleLanczos(const TBitmap& source, int width, int height, const ResampleOptions& options) {
    const PixelFormat format = source.Format() == PixelFormat::pf32bit ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    TBitmap result(format);
    result.SetSize(width, height);
    if (result.Empty() || source.Empty()) return result;

    const AxisWeights across = LanczosWeights(source.Width(), width);
    const AxisWeights down = LanczosWeights(source.Height(), height);
    const Kernels& kernels = KernelsFor(options.Instructions);

    // Across first, then down, the picture between them in 8 bits: the order matters where the
    // filter overshoots (the clamp in between cuts a different ringing), and this is the order of
    // the tools people compare with.
    const double work = static_cast<double>(source.Height()) * width * 4 * MeanTaps(across) +
                        static_cast<double>(height) * width * 3 * MeanTaps(down);
    const int threads = work < WorkForThreads ? 1 : options.Threads > 0 ? options.Threads : Cores();
    try {
        TBitmap between(format);
        between.SetSize(width, source.Height());
        HorizontalPass(between, source, across, kernels, threads);
        VerticalPass(result, between, down, kernels, threads);
    } catch (const std::bad_alloc&) {
        throw base::OutOfResources();
    }
    return result;
}

}  // namespace graphics
