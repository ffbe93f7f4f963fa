// trwebp.spi: WebP pictures through libwebp.
#include <cstdio>
#include <iterator>

#include <webp/decode.h>

#include "common/PluginExports.h"
#include "webp/WebpDecoder.h"

namespace spi {

namespace {

// The name with the version of the libwebp linked in, which the library gives as major, minor and
// revision in 8 bits each.
const char* Name() {
    static char name[64];
    const int v = WebPGetDecoderVersion();
    std::snprintf(name, sizeof name, "Trapella WebP plug-in 1.0 (libwebp %d.%d.%d)", (v >> 16) & 0xFF, (v >> 8) & 0xFF,
                  v & 0xFF);
    return name;
}

}  // namespace

const Plugin& ThisPlugin() {
    static const char* const texts[] = {"00IN", Name(), "*.webp", "WebP"};
    static const Plugin plugin{texts, static_cast<int>(std::size(texts)), IsWebp, ReadWebpFormat, DecodeWebp};
    return plugin;
}

}  // namespace spi
