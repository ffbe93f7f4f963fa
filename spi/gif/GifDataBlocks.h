#pragma once
// A frame's data blocks as giflib hands them over, fed to GifLzw: the first as DGifGetCode gave
// it, then each following one, up to the terminator and never past it. The plug-in's decoder and
// the fuzz target's comparison with giflib's own decoding read the data through this one reader.
#include <cstddef>
#include <cstdint>

#include <gif_lib.h>

namespace spi {

struct GifDataBlocks {
    GifFileType* Gif = nullptr;
    GifByteType* First = nullptr;  // from DGifGetCode; null for a frame of no data at all
    bool Ended = false;

    // GifLzw's NextBlock, with a GifDataBlocks as its context.
    static bool Next(void* context, const std::uint8_t*& data, std::size_t& size) {
        GifDataBlocks& b = *static_cast<GifDataBlocks*>(context);
        if (b.Ended) return false;
        GifByteType* block = b.First;
        b.First = nullptr;
        if (!block && DGifGetCodeNext(b.Gif, &block) == GIF_ERROR) block = nullptr;
        if (!block) {  // the terminator, or data that fails
            b.Ended = true;
            return false;
        }
        data = block + 1;
        size = block[0];
        return true;
    }
};

}  // namespace spi
