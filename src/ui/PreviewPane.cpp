/*
 * Draws a picture in the preview pane and shows it at full size in a modal window. DrawPreviewPane
 * works only from the owner-draw request and the picture it is given, and keeps nothing between
 * calls. ShowFullSizePicture puts a pointer to the caller's picture in a FullSizeView on its own
 * stack; WM_INITDIALOG stores that view in the window and sizes the frame, and later paints read
 * it back. This holds because the dialog call returns only after the window has ended.
 */
#include "ui/PreviewPane.h"

#include <algorithm>

#include "ui/DialogTemplate.h"
#include "ui/FitRect.h"
#include "ui/Gdi.h"
#include "ui/WinControl.h"

namespace ui {

void DrawPreviewPane(const DRAWITEMSTRUCT& item, const graphics::TBitmap* picture) {
    HDC dc = item.hDC;
    RECT area = item.rcItem;
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    // BF_ADJUST shrinks area to the inside of the sunken edge, so the text or picture below is
    // laid out within the border.
    DrawEdge(dc, &area, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (!picture || picture->Empty()) {
        const HGDIOBJ oldFont = SelectObject(dc, UiFont());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextW(dc, L"(なし)", -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, oldFont);
        return;
    }
    const graphics::Rect fit =
        FitRect(picture->Width(), picture->Height(), area.right - area.left, area.bottom - area.top);
    // FitRect knows only the area's size, so its result is moved by the area's corner: a fit
    // starting at 10 in an area starting at 2 is drawn at 12.
    const RECT target{area.left + fit.Left, area.top + fit.Top, area.left + fit.Right, area.top + fit.Bottom};
    if (fit.Width() == picture->Width() && fit.Height() == picture->Height()) {
        DrawBitmap(dc, target.left, target.top, *picture);
        return;
    }
    // Halftone averages the pixels a reduction drops, so a photo keeps its look.
    const DibHeader dib(*picture);
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the halftone
    // brush may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, target.left, target.top, fit.Width(), fit.Height(), 0, 0, picture->Width(), picture->Height(),
                  picture->Bits(), dib.Info(), DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, oldMode);
}

namespace {

struct FullSizeView {
    const graphics::TBitmap* Picture;
    HWND Owner;
};

// Sizes the window to the picture, within the work area of the owner's screen, and centres it there.
void FitToPicture(HWND window, const graphics::TBitmap& picture, HWND owner) {
    MONITORINFO monitor = {sizeof(monitor)};
    GetMonitorInfoW(MonitorFromWindow(owner ? owner : window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    RECT frame{0, 0, picture.Width(), picture.Height()};
    // Grows the client rectangle by the caption and borders. Left and top turn negative, so the
    // outer size is the difference of the sides, not right and bottom.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    const int width = std::min<LONG>(frame.right - frame.left, work.right - work.left);
    const int height = std::min<LONG>(frame.bottom - frame.top, work.bottom - work.top);
    SetWindowPos(window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, width, height, SWP_NOZORDER);
}

INT_PTR FullSizeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        const auto* view = reinterpret_cast<const FullSizeView*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        FitToPicture(window, *view->Picture, view->Owner);
        return TRUE;
    }
    case WM_PAINT: {
        const auto* view = reinterpret_cast<const FullSizeView*>(GetWindowLongPtrW(window, DWLP_USER));
        PaintScope paint(window);
        RECT client;
        // A client 120 wide puts a picture 40 wide at 40. When the picture is larger the
        // difference is negative and becomes 0, so its top left corner stays in view.
        GetClientRect(window, &client);
        // A picture narrower than the smallest window sits in its middle.
        DrawBitmap(paint.Dc(), std::max<LONG>(0, (client.right - view->Picture->Width()) / 2),
                   std::max<LONG>(0, (client.bottom - view->Picture->Height()) / 2), *view->Picture);
        return TRUE;
    }
    case WM_COMMAND:
        // The dialog manager sends IDCANCEL for Esc and the close box, and IDOK for Enter.
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            EndDialog(window, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

INT_PTR CALLBACK FullSizeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    Guarded([&] { result = FullSizeMessage(window, message, wParam, lParam); });
    return result;
}

}  // namespace

void ShowFullSizePicture(HWND owner, const graphics::TBitmap& picture, const std::string& caption) {
    // The size here is provisional; FitToPicture sets the real one during WM_INITDIALOG.
    const DialogTemplate window(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 100, 60, Wide(caption));
    FullSizeView view{&picture, owner};
    DialogBoxIndirectParamW(Application->Instance, window.Get(), owner, FullSizeProc,
                            reinterpret_cast<LPARAM>(&view));
}

}  // namespace ui
