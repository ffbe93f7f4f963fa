#include "plugins/HelperWait.h"

#include <algorithm>

namespace plugins {

namespace {

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK) || message == WM_NCXBUTTONDOWN ||
           message == WM_NCXBUTTONUP || message == WM_NCXBUTTONDBLCLK || message == WM_MOUSEHOVER ||
           message == WM_MOUSELEAVE || message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE;
}

// Painting and the system's own bookkeeping go on; commands, timers and our own posted
// messages would run the program's code in the middle of a decode.
bool RunsNow(UINT message) { return message == WM_PAINT || message == WM_NCPAINT || message == WM_ERASEBKGND; }

}  // namespace

HelperWait::~HelperWait() {
    if (cursorSet_) SetCursor(cursorBefore_);
    for (const MSG& message : deferred_) {
        if (message.hwnd)
            PostMessageW(message.hwnd, message.message, message.wParam, message.lParam);
        else
            PostThreadMessageW(GetCurrentThreadId(), message.message, message.wParam, message.lParam);
    }
}

bool HelperWait::Pump() {
    const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A window's own cursor may have been set while the message was found.
        SetCursor(wait);
        cursorSet_ = true;
        // With no window focused (as after a dialog closed) keys come as system keys.
        if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && message.wParam == VK_ESCAPE)
            return false;
        if (IsInput(message.message) || message.message == WM_TIMER) continue;
        if (RunsNow(message.message)) {
            DispatchMessageW(&message);
            continue;
        }
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));  // after the wait
            continue;
        }
        deferred_.push_back(message);
    }
    return true;
}

WaitEnd HelperWait::Until(HANDLE ready, HANDLE process) {
    const HANDLE handles[2] = {ready, process};
    for (;;) {
        const ULONGLONG silent = GetTickCount64() - heardAt_;
        if (silent >= limitMs_) return WaitEnd::Hung;
        const DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(limitMs_ - silent, 250));
        const DWORD woke = MsgWaitForMultipleObjectsEx(2, handles, slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woke == WAIT_OBJECT_0) return WaitEnd::Ready;
        if (woke == WAIT_OBJECT_0 + 1) {
            // The answer may have come just before the end.
            return WaitForSingleObject(ready, 0) == WAIT_OBJECT_0 ? WaitEnd::Ready : WaitEnd::HelperEnded;
        }
        if (woke == WAIT_OBJECT_0 + 2 && !Pump()) return WaitEnd::Cancelled;
        if (woke == WAIT_FAILED) return WaitEnd::HelperEnded;
    }
}

}  // namespace plugins
