// trpng.spi: PNG pictures through libpng.
#include <iterator>

#include <png.h>

#include "common/PluginExports.h"
#include "png/PngDecoder.h"

namespace spi {

namespace {

// Presents the PNG decoder as a plug-in: ThisPlugin hands out one static record of these texts,
// their count and the three decoder functions.
constexpr const char* Texts[] = {
    "00IN",
    "Trapella PNG plug-in 1.0 (libpng " PNG_LIBPNG_VER_STRING ")",
    "*.png",
    "PNG",
};

}  // namespace

const Plugin& ThisPlugin() {
    static const Plugin plugin{Texts, static_cast<int>(std::size(Texts)), IsPng, ReadPngFormat, DecodePng};
    return plugin;
}

}  // namespace spi
