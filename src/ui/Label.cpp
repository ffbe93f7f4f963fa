/*
 * Draws one line of text in a child window that it keeps exactly as large as that text, and turns
 * mouse messages into events. Whatever changes the text or its font leads to FitToText, which
 * measures with the same font and text flags that WM_PAINT draws with. A left click is pieced
 * together from the press, the mouse capture and the place of the release.
 */
#include "ui/Label.h"

#include <windowsx.h>

#include "ui/Gdi.h"

namespace ui {

TLabel::TLabel(TWinControl& parent, int left, int top, const std::string& caption) {
    parent_ = &parent;
    // The 1x1 size is a placeholder: measuring the text needs the window to exist first.
    CreateOwn(L"TrapellaControl", WS_CHILD | WS_VISIBLE, 0, parent.Handle(), left, top, 1, 1, caption);
    FitToText();
}

TLabel::~TLabel() {
    if (Handle()) DestroyWindow(Handle());  // while this object can still answer
    if (underlineFont_) DeleteObject(underlineFont_);
}

void TLabel::SetFontColor(graphics::TColor color) {
    if (color == fontColor_) return;
    fontColor_ = color;
    Invalidate();
}

HFONT TLabel::Font() const { return underline_ ? underlineFont_ : UiFont(Dpi()); }

void TLabel::SetUnderline(bool underline) {
    underline_ = underline;
    if (underline && !underlineFont_) MakeUnderlineFont();
    FitToText();
    Invalidate();
}

// Copies the UI font for the current DPI and sets its underline flag. The copy belongs to the
// label, which deletes it here or in the destructor; the font from UiFont is never deleted by the
// label.
void TLabel::MakeUnderlineFont() {
    if (underlineFont_) DeleteObject(underlineFont_);
    LOGFONTW font;
    GetObjectW(UiFont(Dpi()), sizeof(font), &font);
    font.lfUnderline = TRUE;
    underlineFont_ = CreateFontIndirectW(&font);
}

void TLabel::ApplyDpi() {
    TWinControl::ApplyDpi();
    if (underline_) MakeUnderlineFont();
    FitToText();
    Invalidate();
}

void TLabel::FitToText() {
    WindowDc dc(Handle());
    HGDIOBJ old = SelectObject(dc.Dc(), Font());
    const std::wstring text = Wide(Text());
    RECT r = {0, 0, 0, 0};
    // DT_CALCRECT only measures: it writes the text's width and height into r and draws nothing.
    // DT_NOPREFIX keeps an ampersand as a plain character, as in WM_PAINT.
    DrawTextW(dc.Dc(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    SelectObject(dc.Dc(), old);
    SetWindowPos(Handle(), nullptr, 0, 0, r.right, r.bottom, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TLabel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Read as signed values, because a captured mouse can be left of or above the label: x = -5
    // would otherwise become 65531.
    const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(Font());  // what it draws with, as the system's controls answer
    case WM_SETTEXT: {
        // The system stores the text of a window of our own class but draws nothing: whoever
        // sets the caption (SetText, SetWindowText, a test), the label fits and repaints here.
        const LRESULT stored = TWinControl::WndProc(message, wParam, lParam);
        // Follows the base call, so that the new caption is the one measured.
        FitToText();
        Invalidate();
        return stored;
    }
    case WM_PAINT: {
        PaintScope scope(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        HGDIOBJ old = SelectObject(scope.Dc(), Font());
        SetBkMode(scope.Dc(), TRANSPARENT);
        SetTextColor(scope.Dc(), fontColor_);
        const std::wstring text = Wide(Text());
        DrawTextW(scope.Dc(), text.c_str(), static_cast<int>(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE);
        SelectObject(scope.Dc(), old);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetCapture(Handle());
        clickArmed_ = message == WM_LBUTTONDOWN;
        if (OnMouseDown) OnMouseDown(this, TMouseButton::mbLeft, x, y);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (OnMouseDown)
            OnMouseDown(this, message == WM_RBUTTONDOWN ? TMouseButton::mbRight : TMouseButton::mbMiddle, x, y);
        return 0;
    case WM_LBUTTONUP: {
        // Asked before ReleaseCapture, after which the answer would be no. If another window took
        // the capture since the press, the release is no click.
        const bool captured = GetCapture() == Handle();
        if (captured) ReleaseCapture();
        if (OnMouseUp) OnMouseUp(this, TMouseButton::mbLeft, x, y);
        RECT r;
        GetClientRect(Handle(), &r);
        const bool click = captured && clickArmed_ && PtInRect(&r, POINT{x, y});
        // Cleared before OnClick runs. A double-click arrives as press, release, double-click,
        // release: the first release can click, the second finds the flag false.
        clickArmed_ = false;
        if (click && OnClick) OnClick(this);
        return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (OnMouseUp) OnMouseUp(this, message == WM_RBUTTONUP ? TMouseButton::mbRight : TMouseButton::mbMiddle, x, y);
        return 0;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

}  // namespace ui
