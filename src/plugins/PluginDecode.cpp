// Decoding through the loaded plug-ins.
#include <algorithm>

#include "graphics/DibBlocks.h"
#include "plugins/FaultGuard.h"
#include "plugins/FloatingPointGuard.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"
#include "ui/WinControl.h"

namespace plugins {

namespace {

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

// Plug-ins may read this much at the data's address whatever the file's length.
constexpr std::size_t BufferGranule = 8192;

}  // namespace

int __stdcall TSusiePlugIn::ProgressCallback(int nNum, int nDenom, std::intptr_t lData) {
    auto* self = reinterpret_cast<TSusiePlugIn*>(lData);
    // Our code runs with our floating-point state; the plug-in gets its own back.
    FloatingPointGuard pluginState;
    FloatingPointGuard::UseDefaults();
    // Called from inside the plug-in: nothing may unwind through it.
    ui::Guarded([&] {
        if (self && self->OnWorking) self->OnWorking(self, nNum, nDenom);
    });
    return self && self->FStopRequested ? 1 : 0;
}

bool TSusiePlugIn::LoadFromMemory(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap* Bitmap) {
    if (!Buffer || !Bitmap) return false;
    FStopRequested = false;
    for (const auto& plug : FPlugIns) {
        if (plug->Faulted || !plug->IsSupported || !plug->GetPicture) continue;
        int supported = 0;
        if (!RunGuarded([&] { supported = plug->IsSupported(nullptr, reinterpret_cast<std::uintptr_t>(Buffer)); })) {
            SetAside(*plug);
            continue;
        }
        if (supported == 0) continue;
        HANDLE info = nullptr, bits = nullptr;
        int result = 0;
        if (!RunGuarded([&] {
                result = plug->GetPicture(reinterpret_cast<const char*>(Buffer), Size, 1, &info, &bits,
                                          &TSusiePlugIn::ProgressCallback, reinterpret_cast<std::intptr_t>(this));
            })) {
            SetAside(*plug);  // whatever it left in the handles is not looked at
            continue;
        }
        // After a failure the handles are not ours: the plug-in may have freed the blocks already
        // and left the variables set. A leak is far safer than a second free.
        if (result == 0) {
            PluginBlocks blocks(info, bits);
            // A result that fails any check is that plug-in's failure: the next one is asked.
            if (!FStopRequested && blocks.Decode(*Bitmap)) return true;
        }
        if (FStopRequested) return false;  // a stop ends the whole decode; what was made is dropped
    }
    return false;
}

namespace {

// Whole 8 KiB units, the tail zeroed: a plug-in may read 8 KiB whatever the data's length.
void PadForPlugins(std::vector<std::uint8_t>& data) {
    data.resize((data.size() + BufferGranule - 1) / BufferGranule * BufferGranule, 0);
}

}  // namespace

bool TSusiePlugIn::LoadFromStream(const std::vector<std::uint8_t>& Stream, std::int32_t Size,
                                  graphics::TBitmap* Bitmap) {
    const std::size_t size = std::min(Stream.size(), static_cast<std::size_t>(std::max(Size, 0)));
    if (size == 0) return false;
    std::vector<std::uint8_t> data(Stream.begin(), Stream.begin() + static_cast<std::ptrdiff_t>(size));
    PadForPlugins(data);
    return LoadFromMemory(data.data(), static_cast<std::int32_t>(size), Bitmap);
}

bool TSusiePlugIn::LoadFromFile(const std::string& FileName, graphics::TBitmap* Bitmap) {
    std::vector<std::uint8_t> data = ui::ReadWholeFile(FileName, BufferGranule);
    if (data.empty()) return false;  // an empty file gives no buffer: nothing to offer
    const auto size = static_cast<std::int32_t>(data.size());
    PadForPlugins(data);  // within the room reserved: no copy
    return LoadFromMemory(data.data(), size, Bitmap);
}

}  // namespace plugins
