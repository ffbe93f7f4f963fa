// The open dialog's preview through the plug-ins, on the preview's worker thread: a snapshot of
// the records' entry points, so the host's own state is never touched from there.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "plugins/FaultGuard.h"
#include "plugins/PluginBlocks.h"
#include "plugins/PluginInput.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"

namespace plugins {

namespace {

struct PreviewEntry {
    IsSupportedProc IsSupported;
    GetPictureProc GetPicture;
    std::shared_ptr<PluginCalls> Calls;
};

// lData is the read's stop flag: non-zero asks the plug-in to stop. Nothing here can throw.
int __stdcall PreviewProgress(int, int, std::intptr_t lData) {
    return reinterpret_cast<const std::atomic<bool>*>(lData)->load() ? 1 : 0;
}

// Keeps the plug-in's library loaded while this thread is inside it, whatever the host does
// meanwhile. After a fault the reference is kept for good, as the host keeps its own.
class ModuleReference {
public:
    explicit ModuleReference(const void* code) {
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(code), &module_);
    }
    ~ModuleReference() {
        // Unloads it when the host has let it go meanwhile: its clean-up code runs guarded.
        if (module_) RunGuarded([&] { FreeLibrary(module_); });
    }
    ModuleReference(const ModuleReference&) = delete;
    ModuleReference& operator=(const ModuleReference&) = delete;
    explicit operator bool() const { return module_ != nullptr; }
    void KeepForGood() { module_ = nullptr; }

private:
    HMODULE module_ = nullptr;
};

enum class Outcome { NotMine, Decoded, Failed, Stopped };

Outcome Offer(const PreviewEntry& entry, const std::vector<std::uint8_t>& data, std::int32_t size,
              const std::atomic<bool>& stop, graphics::TBitmap& picture) {
    PluginCalls& calls = *entry.Calls;
    if (calls.SetAside) return Outcome::NotMine;
    // A plug-in another caller is inside (a hung preview among them) is passed over.
    const std::unique_lock<std::timed_mutex> busy(calls.Busy, std::try_to_lock);
    if (!busy || calls.SetAside) return Outcome::NotMine;
    ModuleReference module(reinterpret_cast<const void*>(entry.GetPicture));
    if (!module) return Outcome::NotMine;  // unloaded since the snapshot was made
    const auto setAside = [&] {
        calls.SetAside = true;
        calls.FaultedInPreview = true;
        calls.PreviewEnteredAt = 0;
        module.KeepForGood();
        return Outcome::NotMine;
    };
    calls.PreviewEnteredAt = PluginCalls::Now();
    int supported = 0;
    if (!RunGuarded([&] { supported = entry.IsSupported(nullptr, reinterpret_cast<std::uintptr_t>(data.data())); }))
        return setAside();
    if (supported == 0) {
        calls.PreviewEnteredAt = 0;
        return Outcome::NotMine;
    }
    HANDLE info = nullptr, bits = nullptr;
    int result = 0;
    const auto lData = reinterpret_cast<std::intptr_t>(&stop);
    if (!RunGuarded([&] {
            result = entry.GetPicture(reinterpret_cast<const char*>(data.data()), size, 1, &info, &bits,
                                      &PreviewProgress, lData);
        }))
        return setAside();  // whatever it left in the handles is not looked at
    calls.PreviewEnteredAt = 0;
    if (result != 0) return stop ? Outcome::Stopped : Outcome::Failed;  // the handles are not ours
    PluginBlocks blocks(info, bits);
    if (stop) return Outcome::Stopped;
    return blocks.Decode(picture) ? Outcome::Decoded : Outcome::Failed;
}

std::optional<ui::PanePicture> DecodeForPreview(const std::vector<PreviewEntry>& entries,
                                                const std::string& fileName, int areaWidth, int areaHeight,
                                                const std::atomic<bool>& stop) {
    std::vector<std::uint8_t> data = ui::ReadWholeFile(fileName, BufferGranule);
    if (data.empty() || stop) return std::nullopt;
    const auto size = static_cast<std::int32_t>(data.size());
    PadForPlugins(data);
    for (const PreviewEntry& entry : entries) {
        graphics::TBitmap picture;
        switch (Offer(entry, data, size, stop, picture)) {
        case Outcome::Decoded: {
            ui::PanePicture pane{picture, picture.Width(), picture.Height(), picture};
            ui::FitToPane(pane, areaWidth, areaHeight);
            return pane;
        }
        case Outcome::Stopped: return std::nullopt;
        case Outcome::NotMine:
        case Outcome::Failed: break;
        }
        if (stop) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

ui::PreviewDecoder TSusiePlugIn::PreviewDecoder() const {
    auto entries = std::make_shared<std::vector<PreviewEntry>>();
    for (const auto& plug : FPlugIns)
        if (!plug->Faulted && plug->IsSupported && plug->GetPicture)
            entries->push_back(PreviewEntry{plug->IsSupported, plug->GetPicture, plug->Calls});
    return [entries](const std::string& fileName, int areaWidth, int areaHeight, const std::atomic<bool>& stop) {
        return DecodeForPreview(*entries, fileName, areaWidth, areaHeight, stop);
    };
}

}  // namespace plugins
