// Decoding through the loaded plug-ins.
#include <algorithm>
#include <chrono>
#include <mutex>

#include "plugins/FaultGuard.h"
#include "plugins/FloatingPointGuard.h"
#include "plugins/PluginBlocks.h"
#include "plugins/PluginInput.h"
#include "plugins/SharedInput.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"
#include "ui/WinControl.h"

namespace plugins {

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

namespace {

// A preview asked to stop leaves the plug-in at its next progress report; one inside longer than
// the open dialog's limit hangs and is passed over at once.
constexpr std::int64_t PreviewHandOverMs = 3000, PreviewHungMs = 10000;

bool LockForCall(PluginCalls& calls, std::unique_lock<std::timed_mutex>& lock) {
    if (lock.try_lock()) return true;
    const std::int64_t entered = calls.PreviewEnteredAt.load();
    if (entered != 0 && PluginCalls::Now() - entered >= PreviewHungMs) return false;
    return lock.try_lock_for(std::chrono::milliseconds(PreviewHandOverMs));
}

}  // namespace

void TSusiePlugIn::AdoptPreviewFaults() {
    for (const auto& plug : FPlugIns)
        if (!plug->Faulted && plug->Calls->FaultedInPreview.load()) SetAside(*plug);
}

bool TSusiePlugIn::LoadFromMemory(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap* Bitmap) {
    if (!Buffer || !Bitmap) return false;
    SharedInput input(Buffer, Size);
    return Decode(Buffer, Size, *Bitmap, input);
}

bool TSusiePlugIn::Decode(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap& picture, SharedInput& input) {
    FStopRequested = false;
    AdoptPreviewFaults();
    for (const auto& plug : FPlugIns) {
        if (plug->Faulted) continue;
        if (plug->Helper) {
            const Offer offer = OfferToHelper(*plug, Size, picture, input);
            if (offer == Offer::Decoded) return true;
            if (offer == Offer::Stopped || FStopRequested) return false;
            continue;
        }
        if (!plug->IsSupported || !plug->GetPicture) continue;
        // Never beside a preview still inside the plug-in.
        std::unique_lock<std::timed_mutex> calls(plug->Calls->Busy, std::defer_lock);
        if (!LockForCall(*plug->Calls, calls)) continue;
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
            if (!FStopRequested && blocks.Decode(picture)) return true;
        }
        if (FStopRequested) return false;  // a stop ends the whole decode; what was made is dropped
    }
    return false;
}

bool TSusiePlugIn::LoadFromStream(const std::vector<std::uint8_t>& Stream, std::int32_t Size,
                                  graphics::TBitmap* Bitmap) {
    const std::size_t size = std::min(Stream.size(), static_cast<std::size_t>(std::max(Size, 0)));
    if (size == 0) return false;
    std::vector<std::uint8_t> data(Stream.begin(), Stream.begin() + static_cast<std::ptrdiff_t>(size));
    PadForPlugins(data);
    return LoadFromMemory(data.data(), static_cast<std::int32_t>(size), Bitmap);
}

bool TSusiePlugIn::LoadFromFile(const std::string& FileName, graphics::TBitmap* Bitmap) {
    if (FHelper64 && Bitmap) {
        // Read straight into the memory the helpers map, where the program's own plug-ins read it too.
        SharedInput input;
        const std::size_t size = ui::ReadWholeFileInto(FileName, [&](std::size_t bytes) { return input.Room(bytes); });
        if (size == 0) return false;
        return Decode(input.Data(), static_cast<std::int32_t>(size), *Bitmap, input);
    }
    std::vector<std::uint8_t> data = ui::ReadWholeFile(FileName, BufferGranule);
    if (data.empty()) return false;  // an empty file gives no buffer: nothing to offer
    const auto size = static_cast<std::int32_t>(data.size());
    PadForPlugins(data);  // within the room reserved: no copy
    return LoadFromMemory(data.data(), size, Bitmap);
}

}  // namespace plugins
