/*
 * Blends pixels over white in integer arithmetic. The table is filled from OverWhite, and
 * CompositeRowOverWhite takes the table row for a pixel's alpha and looks up its three colours
 * there.
 */
#include "core/OverWhite.h"

namespace core {

std::uint8_t OverWhite(unsigned value, unsigned alpha) {
    // The 127 rounds to nearest: value 10 at alpha 100 gives 40652 / 255 = 159, where 40525 / 255
    // would be cut to 158.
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

void CompositeRowOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, std::uint32_t width) {
    const OverWhiteTable& table = OverWhiteTable::Get();
    for (std::uint32_t x = 0; x < width; ++x, bgra += 4, bgr += 3) {
        const std::uint8_t* over = table.At[bgra[3]];
        bgr[0] = over[bgra[0]], bgr[1] = over[bgra[1]], bgr[2] = over[bgra[2]];
    }
}

}  // namespace core
