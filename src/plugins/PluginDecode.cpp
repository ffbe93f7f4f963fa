// Decoding through the loaded plug-ins.
#include <algorithm>

#include "graphics/DibBlocks.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"
#include "ui/WinControl.h"

namespace plugins {

namespace {

// A moveable memory block that a plug-in handed over: locked while we read it, unlocked and
// freed whatever happens.
class PluginBlock {
public:
    explicit PluginBlock(HANDLE handle) : handle_(static_cast<HGLOBAL>(handle)) {
        if (handle_) data_ = static_cast<const std::uint8_t*>(GlobalLock(handle_));
        if (data_) size_ = GlobalSize(handle_);
    }
    ~PluginBlock() {
        if (data_) GlobalUnlock(handle_);
        if (handle_) GlobalFree(handle_);
    }
    PluginBlock(const PluginBlock&) = delete;
    PluginBlock& operator=(const PluginBlock&) = delete;
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

private:
    HGLOBAL handle_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Plug-ins may read this much at the data's address whatever the file's length.
constexpr std::size_t BufferGranule = 8192;

}  // namespace

int __stdcall TSusiePlugIn::ProgressCallback(int nNum, int nDenom, std::intptr_t lData) {
    auto* self = reinterpret_cast<TSusiePlugIn*>(lData);
    // Called from inside the plug-in: nothing may unwind through it, and decoding goes on.
    ui::Guarded([&] {
        if (self && self->OnWorking) self->OnWorking(self, nNum, nDenom);
    });
    return 0;
}

bool TSusiePlugIn::LoadFromMemory(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap* Bitmap) {
    if (!Buffer || !Bitmap) return false;
    for (const auto& plug : FPlugIns) {
        if (!plug->IsSupported || !plug->GetPicture) continue;
        if (plug->IsSupported(nullptr, reinterpret_cast<std::uintptr_t>(Buffer)) == 0) continue;
        HANDLE info = nullptr, bits = nullptr;
        const int result = plug->GetPicture(reinterpret_cast<const char*>(Buffer), Size, 1, &info, &bits,
                                            &TSusiePlugIn::ProgressCallback, reinterpret_cast<std::intptr_t>(this));
        PluginBlock infoBlock(info), bitsBlock(bits);  // freed on every path, the information block first
        if (result != 0) continue;
        // A result that fails any check is that plug-in's failure: the next one is asked.
        if (graphics::DibFromBlocks(infoBlock.Data(), infoBlock.Size(), bitsBlock.Data(), bitsBlock.Size(), *Bitmap))
            return true;
    }
    return false;
}

bool TSusiePlugIn::LoadFromStream(const std::vector<std::uint8_t>& Stream, std::int32_t Size,
                                  graphics::TBitmap* Bitmap) {
    return LoadFromMemory(Stream.empty() ? nullptr : Stream.data(), Size, Bitmap);
}

bool TSusiePlugIn::LoadFromFile(const std::string& FileName, graphics::TBitmap* Bitmap) {
    std::vector<std::uint8_t> data = ui::ReadWholeFile(FileName);
    if (data.empty()) return false;  // an empty file gives no buffer: nothing to offer
    const auto size = static_cast<std::int32_t>(data.size());
    // Whole 8 KiB units, the tail zeroed: a plug-in may read 8 KiB whatever the file's length.
    data.resize((data.size() + BufferGranule - 1) / BufferGranule * BufferGranule, 0);
    return LoadFromMemory(data.data(), size, Bitmap);
}

}  // namespace plugins
