/*
 * Runs OnTimer from Windows timers that belong to no window. Windows picks the id, and the map
 * leads Tick from it back to the TTimer. Disabling or destroying a timer removes its entry.
 */
#include "ui/Timer.h"

#include <map>

#include "ui/WinControl.h"

namespace ui {

namespace {
std::map<UINT_PTR, TTimer*>& Timers() {
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}
}  // namespace

TTimer::TTimer(unsigned interval) : interval_(interval) { SetEnabled(true); }

TTimer::~TTimer() { SetEnabled(false); }

void TTimer::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (enabled) {
        id_ = SetTimer(nullptr, 0, interval_, &TTimer::Tick);
        // When SetTimer fails, id_ stays 0 and the timer counts as disabled.
        if (id_) Timers()[id_] = this;
    } else {
        KillTimer(nullptr, id_);
        Timers().erase(id_);
        id_ = 0;
    }
}

void CALLBACK TTimer::Tick(HWND, UINT, UINT_PTR id, DWORD) {
    auto found = Timers().find(id);
    if (found == Timers().end()) return;
    TTimer* timer = found->second;
    Guarded([&] {
        if (timer->OnTimer) timer->OnTimer(timer);
    });
}

}  // namespace ui
