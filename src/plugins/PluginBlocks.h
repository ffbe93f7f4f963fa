#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"
#include "graphics/DibBlocks.h"
#include "ui/Win.h"

namespace plugins {

// The two moveable memory blocks a plug-in handed over: locked while we read them, then both
// unlocked and freed (the information block first), on every path. A plug-in that hands back
// one block as both gets it freed once. Pixel rows already in the picture's layout become the
// picture's own memory: that block stays locked and is freed when the picture lets it go.
class PluginBlocks {
public:
    PluginBlocks(HANDLE info, HANDLE bits)
        : info_(static_cast<HGLOBAL>(info)), bits_(bits == info ? nullptr : static_cast<HGLOBAL>(bits)),
          shared_(info && bits == info) {
        Lock(info_, infoData_, infoSize_);
        Lock(bits_, bitsData_, bitsSize_);
    }
    ~PluginBlocks() {
        if (infoData_) GlobalUnlock(info_);
        if (bitsData_) GlobalUnlock(bits_);
        if (info_) GlobalFree(info_);
        if (bits_) GlobalFree(bits_);
    }
    PluginBlocks(const PluginBlocks&) = delete;
    PluginBlocks& operator=(const PluginBlocks&) = delete;

    // Fills bitmap from a result that passes every check; false otherwise.
    bool Decode(graphics::TBitmap& bitmap) {
        if (shared_) return false;  // header and pixels in one block is no result
        const HGLOBAL pixels = bits_;
        bool adopted = false;
        const bool decoded = graphics::DibFromBlocks(
            infoData_, infoSize_, bitsData_, bitsSize_, bitmap,
            [pixels] {
                GlobalUnlock(pixels);
                GlobalFree(pixels);
            },
            adopted);
        if (adopted) {  // the picture's now
            bits_ = nullptr;
            bitsData_ = nullptr;
        }
        return decoded;
    }

private:
    static void Lock(HGLOBAL handle, std::uint8_t*& data, std::size_t& size) {
        if (!handle) return;
        data = static_cast<std::uint8_t*>(GlobalLock(handle));
        if (data) size = GlobalSize(handle);
    }
    HGLOBAL info_, bits_;
    bool shared_;
    std::uint8_t* infoData_ = nullptr;
    std::uint8_t* bitsData_ = nullptr;
    std::size_t infoSize_ = 0, bitsSize_ = 0;
};

}  // namespace plugins
