/*
 * Answers DPI questions with the per-monitor calls of user32.dll where they exist, and with the
 * older system-wide calls where they don't. Each function looks its call up once and keeps the
 * pointer in a static.
 */
#include "ui/Dpi.h"

namespace ui {

namespace {

// The calls of newer systems, looked up once: null where the system has none.
template <class F>
F User32Call(const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);

}  // namespace

int SystemDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : DesignDpi;
        if (screen) ReleaseDC(nullptr, screen);
        // A missing screen context or a zero reading falls back to 96, so callers can divide by
        // the result.
        return value > 0 ? value : DesignDpi;
    }();
    return dpi;
}

int DpiOfWindow(HWND window) {
    static const auto forWindow = User32Call<GetDpiForWindowCall>("GetDpiForWindow");
    // GetDpiForWindow returns 0 for an invalid window, which also ends in the system's DPI.
    if (window && forWindow)
        if (const UINT dpi = forWindow(window)) return static_cast<int>(dpi);
    return SystemDpi();
}

RECT FrameAt(DWORD style, DWORD exStyle, int dpi) {
    static const auto forDpi = User32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
    // Starting from an empty rectangle leaves just the frame: left and top come out zero or
    // negative, right and bottom zero or positive.
    RECT r = {0, 0, 0, 0};
    if (!forDpi || !forDpi(&r, style, FALSE, exStyle, static_cast<UINT>(dpi))) AdjustWindowRectEx(&r, style, FALSE, exStyle);
    return r;
}

int SystemMetricAt(int index, int dpi) {
    static const auto forDpi = User32Call<GetSystemMetricsForDpiCall>("GetSystemMetricsForDpi");
    return forDpi ? forDpi(index, static_cast<UINT>(dpi)) : GetSystemMetrics(index);
}

}  // namespace ui
