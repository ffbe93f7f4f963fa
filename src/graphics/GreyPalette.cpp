/*
 * Computes a grey colour table by integer interpolation, each entry's three channels equal.
 */
#include "graphics/GreyPalette.h"

#include <cstdint>

namespace graphics {

std::vector<RGBQuad> GreyPalette(int entries) {
    std::vector<RGBQuad> palette(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        // Division truncates: 3 entries give 0, 127, 255; with 256, level equals i, so samples
        // serve directly as indices.
        const auto level = static_cast<std::uint8_t>(i * 255 / (entries - 1));
        palette[static_cast<std::size_t>(i)] = RGBQuad{level, level, level, 0};
    }
    return palette;
}

}  // namespace graphics
