/*
 * Blends 8-bit samples onto white, directly or through a table built once and indexed by alpha,
 * then value.
 */
#include "common/OverWhite.h"

namespace spi {

std::uint8_t OverWhite(unsigned value, unsigned alpha) {
    // Adding 127 rounds to nearest: value 0 at alpha 128 gives (32385 + 127) / 255 = 127.
    return static_cast<std::uint8_t>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

OverWhiteTable::OverWhiteTable() {
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned v = 0; v < 256; ++v) At[a][v] = OverWhite(v, a);
}

const OverWhiteTable& OverWhiteTable::Get() {
    static const OverWhiteTable table;
    return table;
}

}  // namespace spi
