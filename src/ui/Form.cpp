#include "ui/Form.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/DisabledWindows.h"
#include "ui/Dpi.h"
#include "ui/Gdi.h"
#include "ui/Menu.h"
#include "ui/Seam.h"

#include <windowsx.h>

namespace ui {

namespace {

// Posted to a form that was activated: puts the stay-on-top forms back above it.
constexpr UINT RestackMessage = WM_APP + 1;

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

}  // namespace

// The frame around the client area, scroll bars left out: a client size asked for is the size
// of the window's content, and bars that the new size makes unnecessary go away.
static SIZE FrameSize(HWND hwnd, int dpi) {
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL);
    const RECT r = FrameAt(style, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), dpi);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

TForm::TForm(const TFormDesign& design)
    : dpi_(SystemDpi()),
      clientInDevicePixels_(design.ClientInDevicePixels),
      sizeable_(design.BorderStyle == TFormBorderStyle::bsSizeable),
      designClient_{design.ClientWidth, design.ClientHeight} {
    DWORD style, exStyle;
    StylesFor(design, style, exStyle);
    const RECT frame = FrameAt(style, exStyle, dpi_);
    const int clientWidth = clientInDevicePixels_ ? design.ClientWidth : Scaled(design.ClientWidth, dpi_);
    const int clientHeight = clientInDevicePixels_ ? design.ClientHeight : Scaled(design.ClientHeight, dpi_);
    const int width = clientWidth + frame.right - frame.left, height = clientHeight + frame.bottom - frame.top;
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

// An outer size for a client size, kept within what a window can have whatever was typed.
static int OuterSize(LONG frame, int client) {
    return static_cast<int>(std::clamp<std::int64_t>(std::int64_t{frame} + client, 0, 0x7FFF));
}

void TForm::SetClientWidth(int value) {
    if (value == ClientWidth()) return;
    SetWidth(OuterSize(FrameSize(Handle(), dpi_).cx, value));
}

void TForm::SetClientHeight(int value) {
    if (value == ClientHeight()) return;
    SetHeight(OuterSize(FrameSize(Handle(), dpi_).cy, value));
}

void TForm::ShowModal() {
    if (TheSeam().ShowModal) {
        modal_ = true;
        TheSeam().ShowModal(*this);
        modal_ = false;
        return;
    }
    // The other top-level windows of the thread take no input; a loop runs until Close.
    {
        const DisabledWindows others(Handle());
        focused_ = nullptr;  // each showing starts at the first control
        modal_ = true;
        Show();
        SetActiveWindow(Handle());
        FocusControl();
        MSG msg;
        while (modal_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (DialogKeys && IsDialogMessageW(Handle(), &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (msg.message == WM_QUIT && modal_) PostQuitMessage(static_cast<int>(msg.wParam));
        modal_ = false;
    }
    Hide();
}

bool TForm::FocusControl() {
    if (focused_ && IsWindow(focused_) && IsChild(Handle(), focused_) && IsWindowVisible(focused_) &&
        IsWindowEnabled(focused_)) {
        SetFocus(focused_);
        return true;
    }
    // The first control in tab order; an edit box entered this way has its text selected, so
    // typing replaces it.
    const HWND first = GetNextDlgTabItem(Handle(), nullptr, FALSE);
    if (!first || first == Handle() || !IsChild(Handle(), first)) return false;
    SetFocus(first);
    if (SendMessageW(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(first, EM_SETSEL, 0, -1);
    return true;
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
    // Decide from the whole area inside the frame, so bars shown for an earlier size never
    // keep each other alive: a bar only when the content needs it after the other bar's room.
    const SIZE extent = ScrollExtent();
    RECT window;
    GetWindowRect(Handle(), &window);
    const SIZE frame = FrameSize(Handle(), dpi_);
    const LONG fullW = window.right - window.left - frame.cx, fullH = window.bottom - window.top - frame.cy;
    const LONG barW = SystemMetricAt(SM_CXVSCROLL, dpi_), barH = SystemMetricAt(SM_CYHSCROLL, dpi_);
    bool horizontal = extent.cx > fullW, vertical = extent.cy > fullH;
    if (horizontal && !vertical) vertical = extent.cy > fullH - barH;
    if (vertical && !horizontal) horizontal = extent.cx > fullW - barW;
    const LONG pageW = fullW - (vertical ? barW : 0), pageH = fullH - (horizontal ? barH : 0);
    scroll_.x = horizontal ? std::clamp<LONG>(scroll_.x, 0, extent.cx - pageW) : 0;
    scroll_.y = vertical ? std::clamp<LONG>(scroll_.y, 0, extent.cy - pageH) : 0;
    const struct {
        int Bar;
        bool Shown;
        LONG Range, Page, Pos;
    } bars[] = {{SB_HORZ, horizontal, extent.cx, pageW, scroll_.x}, {SB_VERT, vertical, extent.cy, pageH, scroll_.y}};
    for (const auto& b : bars) {
        SCROLLINFO info = {sizeof(info), SIF_RANGE | SIF_PAGE | SIF_POS};
        info.nMax = b.Shown ? b.Range - 1 : 0;
        info.nPage = b.Shown ? static_cast<UINT>(b.Page) : 0;
        info.nPos = b.Pos;
        SetScrollInfo(Handle(), b.Bar, &info, TRUE);
        ShowScrollBar(Handle(), b.Bar, b.Shown);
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

// Every control of the form, nested ones included.
static BOOL CALLBACK CollectControl(HWND child, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

void TForm::DpiChanged(int dpi, const RECT& suggested) {
    const SIZE client = {ClientWidth(), ClientHeight()};
    dpi_ = dpi;
    SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (clientInDevicePixels_)
        FitClient(client);
    else if (!sizeable_)
        FitClient(SIZE{Scaled(designClient_.cx, dpi_), Scaled(designClient_.cy, dpi_)});
    std::vector<HWND> controls;
    EnumChildWindows(Handle(), CollectControl, reinterpret_cast<LPARAM>(&controls));
    for (HWND control : controls)
        if (TWinControl* object = FromHandle(control)) object->ApplyDpi();
    FormDpiChanged();
    InvalidateRect(Handle(), nullptr, TRUE);
}

void TForm::FitClient(SIZE client) {
    RECT window, inside;
    GetWindowRect(Handle(), &window);
    GetClientRect(Handle(), &inside);
    SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left - inside.right + client.cx,
                 window.bottom - window.top - inside.bottom + client.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TForm::RealizePalette(bool background) {
    const std::vector<graphics::RGBQuad>* colors = ShownPalette();
    if (!colors || colors->empty()) return false;
    PaletteHandle palette = MakePalette(*colors);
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
    case WM_DPICHANGED:
        DpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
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
    case WM_ACTIVATE:
        // After the activation has run its course: some window managers raise the window then.
        if (LOWORD(wParam) != WA_INACTIVE && !(GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST))
            PostMessageW(Handle(), RestackMessage, 0, 0);
        // A modal form keeps its control's focus when it is left and activated again. (Moving the
        // focus into the modeless forms at their activation makes Wine send later clicks on the
        // stay-on-top windows' captions to the main window: they keep the default.)
        if (modal_ && LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(Handle(), focus)) focused_ = focus;
        } else if (modal_ && !HIWORD(wParam) && FocusControl()) {
            return 0;  // the default would give the focus to the form itself
        }
        break;
    case RestackMessage:
        Application->KeepStayOnTopFormsOnTop();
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
