#pragma once
#include "ui/Win.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace ui {

// Lengths the windows are designed in: pixels at 96 DPI (100 % scaling).
constexpr int DesignDpi = 96;

// The system's DPI: that of the primary monitor when the program started.
int SystemDpi();
// The DPI a window is shown at: its monitor's where Windows tells it (10, version 1607 on),
// else the system's. A null window gives the system's.
int DpiOfWindow(HWND window);
// A length designed at 96 DPI, at dpi, rounded as Windows rounds it.
inline int Scaled(int designed, int dpi) { return MulDiv(designed, dpi, DesignDpi); }
// The frame a window of that style has around its client area at dpi.
RECT FrameAt(DWORD style, DWORD exStyle, int dpi);
// A system metric (GetSystemMetrics' index) at dpi.
int SystemMetricAt(int index, int dpi);

}  // namespace ui
