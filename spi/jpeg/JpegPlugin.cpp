// trjpeg.spi: JPEG pictures through libjpeg-turbo.
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <iterator>

#include <jpeglib.h>

#include "common/PluginExports.h"
#include "jpeg/JpegDecoder.h"

#define TRAPELLA_TEXT(x) TRAPELLA_TEXT_OF(x)
#define TRAPELLA_TEXT_OF(x) #x

namespace spi {

namespace {

constexpr const char* Texts[] = {
    "00IN",
    "Trapella JPEG plug-in 1.0 (libjpeg-turbo " TRAPELLA_TEXT(LIBJPEG_TURBO_VERSION) ")",
    "*.jpg;*.jpeg;*.jpe;*.jfif",
    "JPEG",
};

}  // namespace

const Plugin& ThisPlugin() {
    static const Plugin plugin{Texts, static_cast<int>(std::size(Texts)), IsJpeg, ReadJpegFormat, DecodeJpeg};
    return plugin;
}

}  // namespace spi
