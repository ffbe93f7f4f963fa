#pragma once
// The decoded rows in one block, as the plug-ins' host block takes them, for the decoders' timings.
#include <cstdint>
#include <memory>
#include <new>

#include "common/Picture.h"

namespace spibench {

class Block final : public spi::PictureSink {
public:
    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        Format = format;
        // Untouched pages, as the host's fresh block: the first write pays for them.
        Bytes.reset(new (std::nothrow) std::uint8_t[format.Bytes()]);
        return Bytes.get();
    }
    bool Progress(int, int) noexcept override { return true; }
    spi::PictureFormat Format;
    std::unique_ptr<std::uint8_t[]> Bytes;
};

}  // namespace spibench
