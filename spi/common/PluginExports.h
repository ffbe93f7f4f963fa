#pragma once
// The exports of a bundled plug-in, shared by trpng.spi and trjpeg.spi: each module defines
// ThisPlugin() with its texts and decoder, and PluginExports.cpp, compiled into each, answers the
// interface's calls with it.
#include <cstddef>
#include <cstdint>

#include "common/Picture.h"

namespace spi {

struct Plugin {
    // Information 0 (the interface version), 1 (the name and version), then pattern and
    // description pairs.
    const char* const* Texts;
    int TextCount;
    bool (*Recognises)(const std::uint8_t* data, std::size_t size);
    Result (*ReadFormat)(const std::uint8_t* data, std::size_t size, PictureFormat& format);
    Result (*Decode)(const std::uint8_t* data, std::size_t size, PictureSink& sink);
};

const Plugin& ThisPlugin();

}  // namespace spi
