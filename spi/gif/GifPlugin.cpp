// trgif.spi: GIF pictures (their first frame) through giflib.
#include <iterator>

#include <gif_lib.h>

#include "common/PluginExports.h"
#include "gif/GifDecoder.h"

#define TRGIF_TEXT(x) #x
// The arguments are expanded on their way through this macro, before TRGIF_TEXT quotes them.
// TRGIF_TEXT(GIFLIB_MAJOR) on its own would give the macro's name as text, not its number.
#define TRGIF_VERSION(major, minor, release) TRGIF_TEXT(major) "." TRGIF_TEXT(minor) "." TRGIF_TEXT(release)

namespace spi {

namespace {

constexpr const char* Texts[] = {
    "00IN",
    "Trapella GIF plug-in 1.0 (giflib " TRGIF_VERSION(GIFLIB_MAJOR, GIFLIB_MINOR, GIFLIB_RELEASE) ")",
    "*.gif",
    "GIF",
};

}  // namespace

const Plugin& ThisPlugin() {
    static const Plugin plugin{Texts, static_cast<int>(std::size(Texts)), IsGif, ReadGifFormat, DecodeGif};
    return plugin;
}

}  // namespace spi
