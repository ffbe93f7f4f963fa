// travif.spi: AVIF pictures through libavif and dav1d.
#include <cstdio>
#include <iterator>

#include <avif/avif.h>

#include "avif/AvifDecoder.h"
#include "common/PluginExports.h"

namespace spi {

namespace {

// The name with the versions of libavif and of the AV1 decoder linked in.
const char* Name() {
    static char name[320];
    char codecs[256] = {};
    avifCodecVersions(codecs);
    std::snprintf(name, sizeof name, "Trapella AVIF plug-in 1.0 (libavif %s, %s)", avifVersion(), codecs);
    return name;
}

}  // namespace

const Plugin& ThisPlugin() {
    static const char* const texts[] = {"00IN", Name(), "*.avif", "AVIF"};
    static const Plugin plugin{texts, static_cast<int>(std::size(texts)), IsAvif, ReadAvifFormat, DecodeAvif};
    return plugin;
}

}  // namespace spi
