#pragma once
#include "graphics/Bitmap.h"

namespace graphics {

// How the resampler runs; the defaults are the fastest the machine has. Tests and benchmarks
// choose others.
struct ResampleOptions {
    enum class Isa { Best, Plain, Sse2, Avx2 } Instructions = Isa::Best;
    int Threads = 0;  // 0: every core
};

// source resampled to width × height with a three-lobe Lanczos filter in its 8-bit values
// (widened when shrinking, so every source pixel counts), separable, results rounded and
// clamped. A 32-bit source gives a 32-bit picture, any other a 24-bit one. Memory: the result
// and, for each thread, a few rows. Fails with OutOfResources where the result or the intermediate
// cannot be made.
TBitmap ResampleLanczos(const TBitmap& source, int width, int height, const ResampleOptions& options = {});

// The part of that picture inside part (clipped to it), made alone and byte for byte as the whole
// picture holds it: the weights are those of the whole, and only the source rows and columns
// the part takes are read. Memory: the part and a few rows of it.
TBitmap ResampleLanczosPart(const TBitmap& source, int width, int height, Rect part,
                            const ResampleOptions& options = {});

}  // namespace graphics
