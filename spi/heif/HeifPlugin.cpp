// trheif.spi: HEIF and HEIC pictures through libheif and libde265.
#include <cstdio>
#include <iterator>

#include <libde265/de265.h>
#include <libheif/heif.h>

#include "common/PluginExports.h"
#include "heif/HeifDecoder.h"

namespace spi {

namespace {

// The name with the versions of libheif and libde265 linked in.
const char* Name() {
    static char name[128];
    std::snprintf(name, sizeof name, "Trapella HEIF plug-in 1.0 (libheif %s, libde265 %s)", heif_get_version(),
                  de265_get_version());
    return name;
}

}  // namespace

const Plugin& ThisPlugin() {
    static const char* const texts[] = {"00IN", Name(), "*.heic;*.heif", "HEIF"};
    static const Plugin plugin{texts, static_cast<int>(std::size(texts)), IsHeif, ReadHeifFormat, DecodeHeif};
    return plugin;
}

}  // namespace spi
