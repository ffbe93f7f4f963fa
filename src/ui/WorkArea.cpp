/*
 * Fits a window's rectangle into a monitor's work area, returning it unchanged when the monitor
 * cannot be queried.
 */
#include "ui/WorkArea.h"

#include <algorithm>

namespace ui {

RECT OnNearestWorkArea(const RECT& window) {
    MONITORINFO monitor = {sizeof(monitor)};
    if (!GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor)) return window;
    const RECT& work = monitor.rcWork;
    const LONG width = std::min(window.right - window.left, work.right - work.left);
    const LONG height = std::min(window.bottom - window.top, work.bottom - work.top);
    // The size is cut first, so the upper bound cannot fall below the lower: 1800 to 2200 in a
    // work area of 0 to 1920 moves to 1520.
    const LONG left = std::clamp(window.left, work.left, work.right - width);
    const LONG top = std::clamp(window.top, work.top, work.bottom - height);
    return RECT{left, top, left + width, top + height};
}

}  // namespace ui
