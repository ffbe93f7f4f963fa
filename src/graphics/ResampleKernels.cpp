/*
 * Sums weighted pixel rows and columns in portable loops, and picks the set of kernels the
 * processor can run. FillColumns lays eight rows out as columns, SumColumns resamples across,
 * ScatterColumns puts the results back into rows, and SumRows resamples down. BestIsa chooses
 * through Supported, and KernelsFor turns a choice into a table of these functions.
 */
#include "graphics/ResampleKernels.h"

#include <algorithm>
#include <cstring>

namespace graphics::resample {

namespace {

constexpr int Half = WeightHalf;

// Half is already in sum, so the shift rounds to nearest; the clamp catches the overshoot that
// negative weights cause below 0 and above 255.
std::uint8_t Clamp(int sum) { return static_cast<std::uint8_t>(std::clamp(sum >> WeightBits, 0, 255)); }

void SumRowsPlain(std::uint8_t* out, const std::uint8_t* const* rows, const std::int16_t* weights, int count,
                  std::size_t bytes) {
    for (std::size_t j = 0; j < bytes; ++j) {
        int sum = Half;
        for (int k = 0; k < count; ++k) sum += weights[k] * rows[k][j];
        out[j] = Clamp(sum);
    }
}

void SumColumnsPlain(std::uint8_t* out, const std::uint8_t* columns, const int* firsts, const int* counts,
                     const std::int16_t* weights, int stride, int outCount) {
    for (int x = 0; x < outCount; ++x) {
        const std::uint8_t* first = columns + static_cast<std::size_t>(firsts[x]) * ColumnBytes;
        const std::int16_t* w = weights + static_cast<std::size_t>(x) * stride;
        for (int j = 0; j < ColumnBytes; ++j) {
            int sum = Half;
            // j runs through the column's eight 4-byte pixels: j = 9 is byte 1 of row 2.
            for (int k = 0; k < counts[x]; ++k) sum += w[k] * first[k * ColumnBytes + j];
            out[static_cast<std::size_t>(x) * ColumnBytes + j] = Clamp(sum);
        }
    }
}

}  // namespace

void FillColumnsPlain(std::uint8_t* columns, const std::uint8_t* const* rows, int width, int pixelBytes) {
    for (int g = 0; g < GroupRows; ++g)
        for (int x = 0; x < width; ++x)
            std::memcpy(columns + static_cast<std::size_t>(x) * ColumnBytes + g * 4,
                        rows[g] + static_cast<std::size_t>(x) * pixelBytes, pixelBytes);
}

// Writes all GroupRows rows, so even an unwanted row needs a buffer of width * pixelBytes bytes.
void ScatterColumnsPlain(std::uint8_t* const* rows, const std::uint8_t* columns, int width, int pixelBytes) {
    for (int g = 0; g < GroupRows; ++g)
        for (int x = 0; x < width; ++x)
            std::memcpy(rows[g] + static_cast<std::size_t>(x) * pixelBytes,
                        columns + static_cast<std::size_t>(x) * ColumnBytes + g * 4, pixelBytes);
}

const Kernels PlainKernels{SumRowsPlain, SumColumnsPlain, FillColumnsPlain, ScatterColumnsPlain};

#if defined(__i386__) || defined(__x86_64__)

bool Supported(Isa isa) {
    switch (isa) {
    case Isa::Avx2: return __builtin_cpu_supports("avx2");
    case Isa::Sse2: return __builtin_cpu_supports("sse2");
    default: return true;
    }
}

// Does not test the processor, so a caller must ask Supported first: running Avx2Kernels without
// AVX2 would stop on an illegal instruction.
const Kernels& KernelsFor(Isa isa) {
    switch (isa) {
    case Isa::Avx2: return Avx2Kernels;
    case Isa::Sse2: return Sse2Kernels;
    default: return PlainKernels;
    }
}

#else

bool Supported(Isa isa) { return isa == Isa::Plain; }
const Kernels& KernelsFor(Isa) { return PlainKernels; }

#endif

Isa BestIsa() {
    static const Isa best = Supported(Isa::Avx2) ? Isa::Avx2 : Supported(Isa::Sse2) ? Isa::Sse2 : Isa::Plain;
    return best;
}

}  // namespace graphics::resample
