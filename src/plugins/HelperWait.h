#pragma once
// How the window thread waits for its plug-in helper: its windows keep painting and answering
// other programs, the wait cursor shows, and of the user's input only Esc counts: it gives up
// on the plug-in. The cursor shown before comes back at the end. Clicks and keys meant for the windows are dropped, and what was posted to
// them meanwhile is delivered after the wait.
#include <cstdint>
#include <vector>

#include <windows.h>

namespace plugins {

enum class WaitEnd { Ready, HelperEnded, Cancelled, Hung };

class HelperWait {
public:
    // limitMs: how long the helper may stay silent (no progress) before it counts as hung.
    explicit HelperWait(std::uint32_t limitMs) : limitMs_(limitMs), cursorBefore_(GetCursor()) { Heard(); }
    ~HelperWait();
    HelperWait(const HelperWait&) = delete;
    HelperWait& operator=(const HelperWait&) = delete;

    // Until ready is signalled, the helper's process ends, Esc is pressed or the helper has been
    // silent for the limit. ready is checked first: a last answer is never lost to the end.
    WaitEnd Until(HANDLE ready, HANDLE process);
    // The helper said something: its silence starts again.
    void Heard() { heardAt_ = GetTickCount64(); }

private:
    bool Pump();  // false when Esc was pressed
    std::uint32_t limitMs_;
    // The cursor shown before the wait, put back when it showed its own.
    HCURSOR cursorBefore_;
    bool cursorSet_ = false;
    std::vector<MSG> deferred_;
    ULONGLONG heardAt_ = 0;
};

}  // namespace plugins
