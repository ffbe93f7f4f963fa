#pragma once
// What the host and the open dialog's preview worker share about one plug-in: plug-ins are
// seldom written for two callers at once, so each call into one holds its lock; a preview
// that hangs inside one keeps it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace plugins {

struct PluginCalls {
    std::timed_mutex Busy;
    // Set aside by the host, or faulted in a preview: asked nothing more.
    std::atomic<bool> SetAside{false};
    // A preview's call faulted: the host sets the record aside (and tells the user) on its next use.
    std::atomic<bool> FaultedInPreview{false};
    // When a preview entered the plug-in (steady clock, ms), 0 while none is inside.
    std::atomic<std::int64_t> PreviewEnteredAt{0};

    static std::int64_t Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace plugins
