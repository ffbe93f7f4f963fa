// The resampler's loops for SSE2: 16 bytes of two rows at a time, widened to 16 bits, paired
// with their two weights and summed into 32-bit lanes by one multiply-add. SSE2 is the floor of
// the 32-bit program; nothing here may come from a header template (see ResampleKernels.h).
#include <immintrin.h>

#include "graphics/ResampleKernels.h"

namespace graphics::resample {

namespace {

using Sums = __m128i[4];

inline void Start(Sums sums) {
    for (int i = 0; i < 4; ++i) sums[i] = _mm_set1_epi32(WeightHalf);
}

// Weights k and k + 1 side by side in every 32-bit lane.
inline __m128i WeightPair(std::int16_t a, std::int16_t b) {
    return _mm_set1_epi32(static_cast<int>(static_cast<std::uint16_t>(a) |
                                              (static_cast<std::uint32_t>(static_cast<std::uint16_t>(b)) << 16)));
}

inline void Add(Sums sums, const std::uint8_t* a, const std::uint8_t* b, __m128i weights) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    // Bytes of a and b interleaved, then widened: (a0, b0), (a1, b1)…
    const __m128i lo = _mm_unpacklo_epi8(ra, rb);
    const __m128i hi = _mm_unpackhi_epi8(ra, rb);
    sums[0] = _mm_add_epi32(sums[0], _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), weights));
    sums[1] = _mm_add_epi32(sums[1], _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), weights));
    sums[2] = _mm_add_epi32(sums[2], _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), weights));
    sums[3] = _mm_add_epi32(sums[3], _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), weights));
}

inline void Finish(std::uint8_t* out, Sums sums) {
    const __m128i a = _mm_packs_epi32(_mm_srai_epi32(sums[0], WeightBits), _mm_srai_epi32(sums[1], WeightBits));
    const __m128i b = _mm_packs_epi32(_mm_srai_epi32(sums[2], WeightBits), _mm_srai_epi32(sums[3], WeightBits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(a, b));
}

// 16 bytes of output at offset of the rows.
inline void Sum16(std::uint8_t* out, const std::uint8_t* const* rows, std::size_t offset, const std::int16_t* weights,
                  int count) {
    Sums sums;
    Start(sums);
    int k = 0;
    for (; k + 1 < count; k += 2)
        Add(sums, rows[k] + offset, rows[k + 1] + offset, WeightPair(weights[k], weights[k + 1]));
    if (k < count) Add(sums, rows[k] + offset, rows[k] + offset, WeightPair(weights[k], 0));
    Finish(out, sums);
}

void SumRowsSse2(std::uint8_t* out, const std::uint8_t* const* rows, const std::int16_t* weights, int count,
                 std::size_t bytes) {
    if (bytes < 16) {
        PlainKernels.SumRows(out, rows, weights, count, bytes);  // too short for one block
        return;
    }
    std::size_t j = 0;
    for (; j + 16 <= bytes; j += 16) Sum16(out + j, rows, j, weights, count);
    // The last bytes as one more block ending at the row's end: its overlap is computed twice,
    // the same both times.
    if (j < bytes) Sum16(out + bytes - 16, rows, bytes - 16, weights, count);
}

void SumColumnsSse2(std::uint8_t* out, const std::uint8_t* columns, const int* firsts, const int* counts,
                    const std::int16_t* weights, int stride, int outCount) {
    static_assert(ColumnBytes == 32);  // two registers
    for (int x = 0; x < outCount; ++x) {
        const std::uint8_t* first = columns + static_cast<std::size_t>(firsts[x]) * ColumnBytes;
        const std::int16_t* w = weights + static_cast<std::size_t>(x) * stride;
        Sums left, right;
        Start(left);
        Start(right);
        int k = 0;
        for (; k + 1 < counts[x]; k += 2) {
            const __m128i pair = WeightPair(w[k], w[k + 1]);
            const std::uint8_t* a = first + k * ColumnBytes;
            Add(left, a, a + ColumnBytes, pair);
            Add(right, a + 16, a + ColumnBytes + 16, pair);
        }
        if (k < counts[x]) {
            const __m128i pair = WeightPair(w[k], 0);
            const std::uint8_t* a = first + k * ColumnBytes;
            Add(left, a, a, pair);
            Add(right, a + 16, a + 16, pair);
        }
        std::uint8_t* o = out + static_cast<std::size_t>(x) * ColumnBytes;
        Finish(o, left);
        Finish(o + 16, right);
    }
}

// Four 4-byte pixels of four rows turned into four columns of those rows.
inline void Transpose(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i ab01 = _mm_unpacklo_epi32(a, b), cd01 = _mm_unpacklo_epi32(c, d);
    const __m128i ab23 = _mm_unpackhi_epi32(a, b), cd23 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab01, cd01);
    b = _mm_unpackhi_epi64(ab01, cd01);
    c = _mm_unpacklo_epi64(ab23, cd23);
    d = _mm_unpackhi_epi64(ab23, cd23);
}

// Four pixels from x: 4-byte ones loaded, 3-byte ones spread to 4 bytes (b0 b1 b2 · b3 b4 b5 ·)
// by shifts within each 8-byte half, which SSE2 can do without a byte shuffle.
inline __m128i LoadPixels(const std::uint8_t* row, int x, int pixelBytes) {
    if (pixelBytes == 4) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
    const std::uint8_t* p = row + 3 * x;
    const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 6)));
    return _mm_or_si128(_mm_and_si128(v, _mm_set1_epi64x(0xFFFFFF)),
                        _mm_and_si128(_mm_slli_epi64(v, 8), _mm_set1_epi64x(0xFFFFFF00000000)));
}

// Four 4-byte pixels stored at x; 3-byte ones packed back, the store running 4 bytes past them.
inline void StorePixels(std::uint8_t* row, int x, int pixelBytes, __m128i v) {
    if (pixelBytes == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), v);
        return;
    }
    const __m128i halves = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi64x(0xFFFFFF)),
                                        _mm_and_si128(_mm_srli_epi64(v, 8), _mm_set1_epi64x(0xFFFFFF000000)));
    const __m128i packed = _mm_or_si128(_mm_and_si128(halves, _mm_set_epi64x(0, 0xFFFFFFFFFFFF)),
                                        _mm_srli_si128(_mm_and_si128(halves, _mm_set_epi64x(0xFFFFFFFFFFFF, 0)), 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 3 * x), packed);
}

// How many pixels the vector loops take: their loads and stores reach up to 16 bytes from a
// pixel, so the last few of a 3-byte row are left to the plain loop.
inline int VectorPixels(int width, int pixelBytes) {
    const int reach = pixelBytes == 4 ? width : width - 2;
    return reach < 4 ? 0 : reach & ~3;
}

}  // namespace

void FillColumnsSse2(std::uint8_t* columns, const std::uint8_t* const* rows, int width, int pixelBytes) {
    static_assert(GroupRows == 8);
    const int vector = VectorPixels(width, pixelBytes);
    for (int x = 0; x < vector; x += 4) {
        for (int half = 0; half < 2; ++half) {
            const std::uint8_t* const* r = rows + 4 * half;
            __m128i a = LoadPixels(r[0], x, pixelBytes), b = LoadPixels(r[1], x, pixelBytes);
            __m128i c = LoadPixels(r[2], x, pixelBytes), d = LoadPixels(r[3], x, pixelBytes);
            Transpose(a, b, c, d);
            std::uint8_t* out = columns + static_cast<std::size_t>(x) * ColumnBytes + 16 * half;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + ColumnBytes), b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * ColumnBytes), c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * ColumnBytes), d);
        }
    }
    if (vector == width) return;
    const std::uint8_t* rest[GroupRows];
    for (int g = 0; g < GroupRows; ++g) rest[g] = rows[g] + static_cast<std::size_t>(vector) * pixelBytes;
    FillColumnsPlain(columns + static_cast<std::size_t>(vector) * ColumnBytes, rest, width - vector, pixelBytes);
}

void ScatterColumnsSse2(std::uint8_t* const* rows, const std::uint8_t* columns, int width, int pixelBytes) {
    const int vector = VectorPixels(width, pixelBytes);
    for (int x = 0; x < vector; x += 4) {
        for (int half = 0; half < 2; ++half) {
            const std::uint8_t* in = columns + static_cast<std::size_t>(x) * ColumnBytes + 16 * half;
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + ColumnBytes));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * ColumnBytes));
            __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * ColumnBytes));
            Transpose(a, b, c, d);
            std::uint8_t* const* r = rows + 4 * half;
            StorePixels(r[0], x, pixelBytes, a);
            StorePixels(r[1], x, pixelBytes, b);
            StorePixels(r[2], x, pixelBytes, c);
            StorePixels(r[3], x, pixelBytes, d);
        }
    }
    if (vector == width) return;
    std::uint8_t* rest[GroupRows];
    for (int g = 0; g < GroupRows; ++g) rest[g] = rows[g] + static_cast<std::size_t>(vector) * pixelBytes;
    ScatterColumnsPlain(rest, columns + static_cast<std::size_t>(vector) * ColumnBytes, width - vector, pixelBytes);
}

const Kernels Sse2Kernels{SumRowsSse2, SumColumnsSse2, FillColumnsSse2, ScatterColumnsSse2};

}  // namespace graphics::resample
