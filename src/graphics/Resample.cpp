#include "graphics/Resample.h"

#include <algorithm>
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

int PixelBytes(PixelFormat format) { return format == PixelFormat::pf32bit ? 4 : 3; }
bool Direct(PixelFormat format) { return format == PixelFormat::pf24bit || format == PixelFormat::pf32bit; }

// Below this much work (weight products) a second thread costs more than it saves.
constexpr double WorkForThreads = 4e6;

double MeanTaps(const AxisWeights& w) {
    double sum = 0;
    for (int c : w.Count) sum += c;
    return w.Count.empty() ? 0 : sum / w.Count.size();
}

// The columns of the resampled part: where the source columns they take start (Base) and span
// (Width), and each one's first source column from Base.
struct Columns {
    int Base = 0, Width = 0;
    std::vector<int> First;

    explicit Columns(const AxisWeights& across) : Base(across.First.empty() ? 0 : across.First[0]) {
        int end = Base;
        for (std::size_t x = 0; x < across.First.size(); ++x) {
            First.push_back(across.First[x] - Base);
            end = std::max(end, across.First[x] + across.Count[x]);
        }
        Width = end - Base;
    }
};

// One thread's work: a band of output rows of the part. The source is resampled across in groups
// of GroupRows rows (only the columns the part takes), into a ring that holds the rows the
// downward window spans (the across-resampled picture is never held whole), and each output row
// is summed from the ring.
class Band {
public:
    // across and down: the weights of the part's columns and rows alone.
    Band(const TBitmap& source, TBitmap& result, const AxisWeights& across, const Columns& columns,
         const AxisWeights& down, const Kernels& kernels)
        : source_(source), across_(across), columnsTaken_(columns), down_(down), kernels_(kernels),
          src_{source.Bits(), source.Height(), source.Stride()}, dst_{result.Bits(), result.Height(), result.Stride()},
          width_(result.Width()), bytes_(PixelBytes(result.Format())),
          rowBytes_(static_cast<size_t>(width_) * bytes_), ringRows_(down.Stride + 2 * GroupRows),
          columns_(static_cast<size_t>(columns.Width) * ColumnBytes), sums_(static_cast<size_t>(width_) * ColumnBytes),
          ring_(ringRows_ * rowBytes_), spare_(rowBytes_), window_(down.Stride) {
        if (!Direct(source.Format())) expanded_.resize(static_cast<size_t>(columns.Width) * GroupRows);
    }

    // Rows y0 … y1 - 1 of the part.
    void Run(int y0, int y1) {
        int next = down_.First[y0] / GroupRows * GroupRows;  // the next source row to resample across
        for (int y = y0; y < y1; ++y) {
            const int first = down_.First[y], count = down_.Count[y];
            for (; next < first + count; next += GroupRows) AcrossGroup(next);
            for (int k = 0; k < count; ++k) window_[k] = Slot(first + k);
            kernels_.SumRows(dst_(y), window_.data(), down_.Of(y), count, rowBytes_);
        }
    }

private:
    std::uint8_t* Slot(int row) { return ring_.data() + static_cast<size_t>(row % ringRows_) * rowBytes_; }

    // Source rows top… top + GroupRows - 1, resampled across into their ring slots.
    void AcrossGroup(int top) {
        const int rows = std::min(GroupRows, source_.Height() - top);
        const std::uint8_t* from[GroupRows];
        std::uint8_t* to[GroupRows];
        for (int r = 0; r < GroupRows; ++r) {
            const int y = top + std::min(r, rows - 1);  // past the last row: the last again
            const int base = columnsTaken_.Base, span = columnsTaken_.Width;
            if (Direct(source_.Format())) {
                from[r] = src_(y) + static_cast<size_t>(base) * bytes_;
            } else {
                std::uint32_t* row = expanded_.data() + static_cast<size_t>(r) * span;
                if (r < rows) ExpandRow(src_(y), source_.Format(), source_.Palette(), base, span, row);
                from[r] = reinterpret_cast<const std::uint8_t*>(row);
            }
            to[r] = r < rows ? Slot(top + r) : spare_.data();
        }
        kernels_.FillColumns(columns_.data(), from, columnsTaken_.Width, Direct(source_.Format()) ? bytes_ : 4);
        kernels_.SumColumns(sums_.data(), columns_.data(), columnsTaken_.First.data(), across_.Count.data(),
                            across_.Weights.data(), across_.Stride, width_);
        kernels_.ScatterColumns(to, sums_.data(), width_, bytes_);
    }

    const TBitmap& source_;
    const AxisWeights& across_;
    const Columns& columnsTaken_;
    const AxisWeights& down_;
    const Kernels& kernels_;
    const RowsOf<const std::uint8_t> src_;
    const RowsOf<std::uint8_t> dst_;
    const int width_, bytes_;
    const size_t rowBytes_;
    const int ringRows_;
    std::vector<std::uint8_t> columns_, sums_, ring_, spare_;
    std::vector<std::uint32_t> expanded_;  // rows of other formats as 4-byte pixels
    std::vector<const std::uint8_t*> window_;
};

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
    return ResampleLanczosPart(source, width, height, Rect{0, 0, width, height}, options);
}

TBitmap ResampleLanczosPart(const TBitmap& source, int width, int height, Rect part, const ResampleOptions& options) {
    const PixelFormat format = source.Format() == PixelFormat::pf32bit ? PixelFormat::pf32bit : PixelFormat::pf24bit;
    part.Left = std::max(part.Left, 0), part.Top = std::max(part.Top, 0);
    part.Right = std::min(part.Right, width), part.Bottom = std::min(part.Bottom, height);
    TBitmap result(format);
    if (part.Width() <= 0 || part.Height() <= 0) return result;
    result.SetSize(part.Width(), part.Height());
    if (source.Empty()) return result;

    const AxisWeights across = LanczosWeights(source.Width(), width, part.Left, part.Width());
    const AxisWeights down = LanczosWeights(source.Height(), height, part.Top, part.Height());
    const Columns columns(across);
    const Kernels& kernels = KernelsFor(options.Instructions);
    // Across first, then down, the rows between them in 8 bits: the order matters where the
    // filter overshoots (the clamp in between cuts a different ringing), and this is the order of
    // the tools people compare with.
    const double sourceRows = static_cast<double>(source.Height()) * part.Height() / height;
    const double work = sourceRows * part.Width() * 4 * MeanTaps(across) +
                        static_cast<double>(part.Height()) * part.Width() * 3 * MeanTaps(down);
    const int threads =
        std::min(work < WorkForThreads ? 1 : options.Threads > 0 ? options.Threads : Cores(), part.Height());
    try {
        std::vector<Band> bands;
        bands.reserve(threads);
        for (int i = 0; i < threads; ++i) bands.emplace_back(source, result, across, columns, down, kernels);
        ParallelParts(part.Height(), threads, [&](int band, int y0, int y1) { bands[band].Run(y0, y1); });
    } catch (const std::bad_alloc&) {
        throw base::OutOfResources();
    }
    return result;
}

}  // namespace graphics
