#pragma once
// What the plug-in decoders' fuzz targets check alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Picture.h"

namespace fuzzcheck {

// A broken promise is a finding: the fuzzer stops on it.
inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// The bytes after each row's pixels, up to its 4-byte boundary, are zero.
inline bool PaddingIsZero(const spi::PictureFormat& format, const std::vector<std::uint8_t>& bits) {
    const std::uint64_t used = (std::uint64_t{format.Width} * format.BitCount + 7) / 8;
    for (std::uint64_t y = 0; y < format.Height; ++y)
        for (std::uint64_t i = used; i < format.Stride(); ++i)
            if (bits[static_cast<std::size_t>(y * format.Stride() + i)] != 0) return false;
    return true;
}

}  // namespace fuzzcheck
