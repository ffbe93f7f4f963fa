#include "ui/Form.h"

#include <algorithm>

#include "ui/Gdi.h"
#include "ui/Menu.h"

#include <windowsx.h>

namespace ui {

namespace {

void StylesFor(const TFormDesign& design, DWORD& style, DWORD& exStyle) {
    style = WS_CAPTION | WS_CLIPCHILDREN;
    exStyle = 0;
    switch (design.BorderStyle) {
    case TFormBorderStyle::bsSizeable:
        style |= WS_THICKFRAME;
        if (design.SystemMenu) style |= WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        break;
    case TFormBorderStyle::bsSingle:
        if (design.SystemMenu) style |= WS_MINIMIZEBOX;
        break;
    case TFormBorderStyle::bsDialog:
        exStyle |= WS_EX_DLGMODALFRAME;
        break;
    }
    if (design.SystemMenu) style |= WS_SYSMENU;
    if (design.FormStyle == TFormStyle::fsStayOnTop) exStyle |= WS_EX_TOPMOST;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

}  // namespace

TForm::TForm(const TFormDesign& design) {
    DWORD style, exStyle;
    StylesFor(design, style, exStyle);
    RECT outer = {0, 0, design.ClientWidth, design.ClientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (design.Position == TPosition::poScreenCenter) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    }
    // Forms after the main one are owned by it: no task-bar buttons of their own.
    HWND owner = Application->MainForm && Application->MainForm != this ? Application->MainForm->Handle() : nullptr;
    CreateOwn(L"TrapellaForm", style, exStyle, owner, x, y, width, height, design.Caption);
    lastClient_ = SIZE{ClientWidth(), ClientHeight()};
}

int TForm::ClientWidth() const {
    RECT r;
    GetClientRect(Handle(), &r);
    return r.right;
}

int TForm::ClientHeight() const {
    RECT r;
    GetClientRect(Handle(), &r);
    return r.bottom;
}

void TForm::SetClientWidth(int value) {
    if (value == ClientWidth()) return;
    SetWidth(Width() - ClientWidth() + value);
}

void TForm::SetClientHeight(int value) {
    if (value == ClientHeight()) return;
    SetHeight(Height() - ClientHeight() + value);
}

void TForm::ShowModal() {
    // Disable the other top-level windows of the thread, run a loop until Close.
    std::vector<HWND> disabled;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&disabled));
    std::erase_if(disabled, [&](HWND h) { return h == Handle() || !IsWindowEnabled(h) || !IsWindowVisible(h); });
    for (HWND h : disabled) EnableWindow(h, FALSE);
    modal_ = true;
    Show();
    SetActiveWindow(Handle());
    MSG msg;
    while (modal_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (DialogKeys && IsDialogMessageW(Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (msg.message == WM_QUIT && modal_) PostQuitMessage(static_cast<int>(msg.wParam));
    modal_ = false;
    for (HWND h : disabled) EnableWindow(h, TRUE);
    Hide();
}

void TForm::Close() {
    if (modal_) {
        modal_ = false;
        PostMessageW(Handle(), WM_NULL, 0, 0);  // wake the modal loop
        return;
    }
    SendMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TForm::UpdateScrollBars() {
    if (updatingScroll_) return;
    updatingScroll_ = true;
    // Showing one bar narrows the client area and may call for the other: settle in a few rounds.
    for (int round = 0; round < 3; ++round) {
        const SIZE extent = ScrollExtent();
        RECT client;
        GetClientRect(Handle(), &client);
        scroll_.x = std::clamp<LONG>(scroll_.x, 0, std::max<LONG>(0, extent.cx - client.right));
        scroll_.y = std::clamp<LONG>(scroll_.y, 0, std::max<LONG>(0, extent.cy - client.bottom));
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS};
            const bool horizontal = bar == SB_HORZ;
            const LONG range = horizontal ? extent.cx : extent.cy;
            const LONG page = horizontal ? client.right : client.bottom;
            info.nMin = 0;
            info.nMax = range > page ? range - 1 : 0;
            info.nPage = range > page ? static_cast<UINT>(page) : 0;
            info.nPos = horizontal ? scroll_.x : scroll_.y;
            SetScrollInfo(Handle(), bar, &info, TRUE);
        }
        RECT after;
        GetClientRect(Handle(), &after);
        if (after.right == client.right && after.bottom == client.bottom) break;
    }
    updatingScroll_ = false;
    AlignControls();
}

void TForm::Scroll(int bar, WORD code) {
    SCROLLINFO info = {sizeof(info), SIF_ALL};
    GetScrollInfo(Handle(), bar, &info);
    int pos = info.nPos;
    const int line = 8;
    switch (code) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: pos += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = info.nTrackPos; break;
    case SB_TOP: pos = info.nMin; break;
    case SB_BOTTOM: pos = info.nMax; break;
    default: return;
    }
    (bar == SB_HORZ ? scroll_.x : scroll_.y) = pos;
    UpdateScrollBars();
}

bool TForm::RealizePalette(bool background) {
    const graphics::TBitmap* source = PaletteSource();
    if (!source || source->Palette().empty()) return false;
    PaletteHandle palette = MakePalette(source->Palette());
    HDC dc = GetDC(Handle());
    HPALETTE old = SelectPalette(dc, palette.get(), background ? TRUE : FALSE);
    const UINT changed = ::RealizePalette(dc);
    SelectPalette(dc, old, TRUE);
    ReleaseDC(Handle(), dc);
    if (changed) InvalidateRect(Handle(), nullptr, FALSE);
    return changed != 0;
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE: {
        const SIZE now = {LOWORD(lParam), HIWORD(lParam)};
        if (wParam != SIZE_MINIMIZED && (now.cx != lastClient_.cx || now.cy != lastClient_.cy)) {
            lastClient_ = now;
            UpdateScrollBars();
            FormResize();
        }
        return 0;
    }
    case WM_PAINT: {
        PaintScope scope(Handle());
        FormPaint();
        return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (!lParam) {
            Scroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
            return 0;
        }
        break;
    case WM_CLOSE:
        if (modal_) {
            Close();
            return 0;
        }
        FormClose();
        if (Application->MainForm == this) {
            DestroyWindow(Handle());
            Application->Terminate();
        }
        return 0;
    case WM_CONTEXTMENU:
        if (PopupMenu) {
            POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (at.x == -1 && at.y == -1) GetCursorPos(&at);  // opened from the keyboard
            PopupMenu->Popup(at.x, at.y);
            return 0;
        }
        break;
    case WM_QUERYNEWPALETTE:
        return RealizePalette(false);
    case WM_PALETTECHANGED:
        if (reinterpret_cast<HWND>(wParam) != Handle()) RealizePalette(true);
        return 0;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace ui
