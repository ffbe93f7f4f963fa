// The resampler's loops for AVX2: 32 bytes of two rows at a time, widened to 16 bits, paired
// with their two weights and summed into 32-bit lanes by one multiply-add. Compiled with
// -mavx2 and called only when the processor has it; nothing here may come from a header
// template (see ResampleKernels.h).
#include <immintrin.h>

#include "graphics/ResampleKernels.h"

namespace graphics::resample {

namespace {

using Sums = __m256i[4];

inline void Start(Sums sums) {
    for (int i = 0; i < 4; ++i) sums[i] = _mm256_set1_epi32(WeightHalf);
}

// Weights k and k + 1 side by side in every 32-bit lane.
inline __m256i WeightPair(std::int16_t a, std::int16_t b) {
    return _mm256_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(a) |
                                              (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16)));
}

inline void Add(Sums sums, const std::uint8_t* a, const std::uint8_t* b, __m256i weights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ra = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a));
    const __m256i rb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
    // Within each 128-bit lane: bytes of a and b interleaved, then widened: (a0, b0), (a1, b1)…
    const __m256i lo = _mm256_unpacklo_epi8(ra, rb);
    const __m256i hi = _mm256_unpackhi_epi8(ra, rb);
    sums[0] = _mm256_add_epi32(sums[0], _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), weights));
    sums[1] = _mm256_add_epi32(sums[1], _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), weights));
    sums[2] = _mm256_add_epi32(sums[2], _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), weights));
    sums[3] = _mm256_add_epi32(sums[3], _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), weights));
}

// The packs work within 128-bit lanes as the unpacks did, so the bytes come back in order.
inline void Finish(std::uint8_t* out, Sums sums) {
    const __m256i a =
        _mm256_packs_epi32(_mm256_srai_epi32(sums[0], WeightBits), _mm256_srai_epi32(sums[1], WeightBits));
    const __m256i b =
        _mm256_packs_epi32(_mm256_srai_epi32(sums[2], WeightBits), _mm256_srai_epi32(sums[3], WeightBits));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(a, b));
}

// 32 bytes of output at offset of the rows.
inline void Sum32(std::uint8_t* out, const std::uint8_t* const* rows, std::size_t offset, const std::int16_t* weights,
                  int count) {
    Sums sums;
    Start(sums);
    int k = 0;
    for (; k + 1 < count; k += 2)
        Add(sums, rows[k] + offset, rows[k + 1] + offset, WeightPair(weights[k], weights[k + 1]));
    if (k < count) Add(sums, rows[k] + offset, rows[k] + offset, WeightPair(weights[k], 0));
    Finish(out, sums);
}

void SumRowsAvx2(std::uint8_t* out, const std::uint8_t* const* rows, const std::int16_t* weights, int count,
                 std::size_t bytes) {
    if (bytes < 32) {
        PlainKernels.SumRows(out, rows, weights, count, bytes);  // too short for one block
        return;
    }
    std::size_t j = 0;
    for (; j + 32 <= bytes; j += 32) Sum32(out + j, rows, j, weights, count);
    // The last bytes as one more block ending at the row's end: its overlap is computed twice,
    // the same both times.
    if (j < bytes) Sum32(out + bytes - 32, rows, bytes - 32, weights, count);
}

void SumColumnsAvx2(std::uint8_t* out, const std::uint8_t* columns, const int* firsts, const int* counts,
                    const std::int16_t* weights, int stride, int outCount) {
    static_assert(ColumnBytes == 32);
    for (int x = 0; x < outCount; ++x) {
        const std::uint8_t* first = columns + static_cast<std::size_t>(firsts[x]) * ColumnBytes;
        const std::int16_t* w = weights + static_cast<std::size_t>(x) * stride;
        Sums sums;
        Start(sums);
        int k = 0;
        for (; k + 1 < counts[x]; k += 2)
            Add(sums, first + k * ColumnBytes, first + (k + 1) * ColumnBytes, WeightPair(w[k], w[k + 1]));
        if (k < counts[x]) Add(sums, first + k * ColumnBytes, first + k * ColumnBytes, WeightPair(w[k], 0));
        Finish(out + static_cast<std::size_t>(x) * ColumnBytes, sums);
    }
}

}  // namespace

// Moving pixels into and out of columns gains nothing from wider registers.
const Kernels Avx2Kernels{SumRowsAvx2, SumColumnsAvx2, FillColumnsSse2, ScatterColumnsSse2};

}  // namespace graphics::resample
