/*
 * Shows a line of text in a topmost popup window sized to fit it, and hides the window again by
 * timer. ShowBelow measures the text with the font WM_PAINT uses, places the window and starts the
 * timer. The window refuses activation both in its style and when clicked.
 */
#include "ui/Note.h"

#include "ui/Gdi.h"

namespace ui {

namespace {
constexpr int Padding = 4;  // at 96 DPI
}

TNote::TNote(HWND owner) {
    CreateOwn(L"TrapellaControl", WS_POPUP | WS_BORDER, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, owner, 0,
              0, 0, 0, "");
}

void TNote::ShowBelow(int left, int top, int above, const std::string& text, unsigned milliseconds) {
    SetText(text);
    const std::wstring wide = Wide(text);
    SIZE extent = {0, 0};
    HDC dc = GetDC(Handle());
    HGDIOBJ old = SelectObject(dc, UiFont(Dpi()));
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(Handle(), dc);
    const int padding = Scale(Padding);
    // Padding on both sides, plus 2 for the one-pixel border on each side. At 96 DPI a text of
    // 100x15 pixels gives a window of 110x25.
    const int width = extent.cx + 2 * padding + 2, height = extent.cy + 2 * padding + 2;
    if (top + height > GetSystemMetrics(SM_CYSCREEN)) top = above - height;
    SetWindowPos(Handle(), HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(Handle(), nullptr, TRUE);
    // A new timer replaces an earlier one, so the time counts from the latest call.
    hideTimer_ = std::make_unique<TTimer>(milliseconds);
    hideTimer_->OnTimer = [this](TComponent*) {
        Hide();
        // Only disabled, not destroyed: this function belongs to the timer and is still running.
        hideTimer_->SetEnabled(false);
    };
}

LRESULT TNote::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole client area itself, so erasing first would only flicker.
        return 1;
    case WM_PAINT: {
        PaintScope scope(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        FillRect(scope.Dc(), &r, GetSysColorBrush(COLOR_INFOBK));
        SetBkMode(scope.Dc(), TRANSPARENT);
        SetTextColor(scope.Dc(), GetSysColor(COLOR_INFOTEXT));
        HGDIOBJ old = SelectObject(scope.Dc(), UiFont(Dpi()));
        const std::wstring text = Wide(Text());
        TextOutW(scope.Dc(), Scale(Padding), Scale(Padding), text.c_str(), static_cast<int>(text.size()));
        SelectObject(scope.Dc(), old);
        return 0;
    }
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace ui
