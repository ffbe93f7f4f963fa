#pragma once
// The inner loops of the smooth resampler, one set per instruction set. This header is included
// by files compiled for AVX2 alone, so it names no standard-library template: an inline
// function instantiated there could be chosen by the linker for the whole program.
#include <cstddef>
#include <cstdint>

#include "graphics/WeightBits.h"

namespace graphics::resample {

// Weights are fixed point with WeightBits fraction bits; results are rounded and clamped to 0…255.

// out[j] = Σ weights[k]·rows[k][j] over k < count, for j < bytes.
using SumRowsFn = void (*)(std::uint8_t* out, const std::uint8_t* const* rows, const std::int16_t* weights,
                           int count, std::size_t bytes);

// Columns hold GroupRows rows' pixels as 4 bytes each, one column a source x: the horizontal
// pass works on several rows at once with the same loads as the vertical one. For each output
// x < outCount: out column x = Σ weights[x·stride + k]·column (firsts[x] + k) over k < counts[x].
constexpr int GroupRows = 8;
constexpr int ColumnBytes = GroupRows * 4;
using SumColumnsFn = void (*)(std::uint8_t* out, const std::uint8_t* columns, const int* firsts, const int* counts,
                              const std::int16_t* weights, int stride, int outCount);

// GroupRows rows of pixels (pixelBytes 3 or 4) into columns, and summed columns back into rows.
// The spare byte of a 3-byte pixel's column entry is left as it comes.
using FillColumnsFn = void (*)(std::uint8_t* columns, const std::uint8_t* const* rows, int width, int pixelBytes);
using ScatterColumnsFn = void (*)(std::uint8_t* const* rows, const std::uint8_t* columns, int width, int pixelBytes);

struct Kernels {
    SumRowsFn SumRows;
    SumColumnsFn SumColumns;
    FillColumnsFn FillColumns;
    ScatterColumnsFn ScatterColumns;
};

enum class Isa { Plain, Sse2, Avx2 };

// The best the processor runs, chosen once.
Isa BestIsa();
bool Supported(Isa isa);
const Kernels& KernelsFor(Isa isa);

// The column moves: byte by byte (for what the vector loops leave over), and in SSE2, which the
// AVX2 set shares.
void FillColumnsPlain(std::uint8_t* columns, const std::uint8_t* const* rows, int width, int pixelBytes);
void ScatterColumnsPlain(std::uint8_t* const* rows, const std::uint8_t* columns, int width, int pixelBytes);
void FillColumnsSse2(std::uint8_t* columns, const std::uint8_t* const* rows, int width, int pixelBytes);
void ScatterColumnsSse2(std::uint8_t* const* rows, const std::uint8_t* columns, int width, int pixelBytes);

// Each instruction set's kernels, defined in a file of its own.
extern const Kernels PlainKernels;
extern const Kernels Sse2Kernels;
extern const Kernels Avx2Kernels;

}  // namespace graphics::resample
