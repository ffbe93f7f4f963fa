/*
 * Lists the thread's top-level windows, disables the ones that qualify and enables that same list
 * again at the end.
 */
#include "ui/DisabledWindows.h"

#include <algorithm>

namespace ui {

namespace {

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) noexcept {
    try {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

DisabledWindows::DisabledWindows(HWND keep) {
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&disabled_));
    // Windows already disabled are dropped, or the destructor would enable what someone else had
    // disabled.
    std::erase_if(disabled_, [&](HWND h) { return h == keep || !IsWindowEnabled(h) || !IsWindowVisible(h); });
    for (HWND h : disabled_) EnableWindow(h, FALSE);
}

DisabledWindows::~DisabledWindows() {
    for (HWND h : disabled_)
        if (IsWindow(h)) EnableWindow(h, TRUE);
}

}  // namespace ui
