#include "ui/OpenPictureDialog.h"

#include "ui/Win.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/PathParts.h"
#include "ui/DialogTemplate.h"
#include "ui/FileDialogs.h"
#include "ui/PreviewPane.h"
#include "ui/PreviewPicture.h"
#include "ui/PreviewWorker.h"
#include "ui/WinControl.h"

namespace ui {

namespace {

// The standard dialog puts its own controls where this placeholder is (the left) and moves
// whatever lies right of it, our preview column, to the right of them.
constexpr WORD StandardControlsPlace = 0x045f;  // stc32
constexpr WORD LabelId = 0x5001, PaneId = 0x5002, ButtonId = 0x5003;

// The preview column in dialog units, before the standard dialog widens the placeholder. The
// placeholder is narrow, so the column always moves right by the standard controls' width, and
// tall, so the column's controls lie beside it (not below) and do not move down.
constexpr short PlaceholderWidth = 4, PlaceholderHeight = 120;
constexpr short ColumnLeft = PlaceholderWidth + 4, ColumnWidth = 110, Margin = 6;
constexpr short LabelTop = 6, LabelHeight = 10, Gap = 3, ButtonWidth = 50, ButtonHeight = 14;
constexpr short ColumnHeight = 136;

DialogTemplate PreviewColumn() {
    DialogTemplate column(DS_CONTROL | WS_CHILD | DS_3DLOOK | WS_CLIPSIBLINGS, 0, 0,
                          ColumnLeft + ColumnWidth + Margin, ColumnHeight, {}, L"ＭＳ Ｐゴシック", 9);
    column.AddItem(DialogTemplate::Static, L"", StandardControlsPlace, WS_CHILD, 0, 0, PlaceholderWidth,
                   PlaceholderHeight);
    column.AddItem(DialogTemplate::Static, L"画像:", LabelId, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                   ColumnLeft, LabelTop, ColumnWidth, LabelHeight);
    const short paneTop = LabelTop + LabelHeight + Gap;
    const short buttonTop = ColumnHeight - Margin - ButtonHeight;
    column.AddItem(DialogTemplate::Static, L"", PaneId, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, ColumnLeft, paneTop,
                   ColumnWidth, buttonTop - Gap - paneTop);
    column.AddItem(DialogTemplate::Button, L"表示", ButtonId,
                   WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON,
                   ColumnLeft + ColumnWidth - ButtonWidth, buttonTop, ButtonWidth, ButtonHeight);
    return column;
}

struct Preview {
    PreviewSource Source;
    std::unique_ptr<PreviewWorker> Worker;  // while the column stands
    std::string FileName;
    std::optional<PanePicture> Picture;
    SIZE Pane{};  // the pane's picture area the picture was read for
};

Preview* PreviewOf(HWND column) { return reinterpret_cast<Preview*>(GetWindowLongPtrW(column, DWLP_USER)); }

constexpr UINT LayoutMessage = WM_APP + 1, PictureReadyMessage = WM_APP + 2;
constexpr UINT_PTR TimeCheckTimer = 1;
constexpr UINT TimeCheckPeriodMs = 250;

// Keeps the column at the right edge and stretches the pane down to the bottom, whatever size
// the user gives the dialog. Runs after the standard dialog has moved our controls its way.
void Layout(HWND column) {
    RECT client, units{Margin, Gap, ButtonWidth, ButtonHeight};
    GetClientRect(column, &client);
    MapDialogRect(column, &units);
    const int margin = units.left, gap = units.top, buttonWidth = units.right, buttonHeight = units.bottom;
    RECT label;
    HWND labelWindow = GetDlgItem(column, LabelId);
    GetWindowRect(labelWindow, &label);
    MapWindowPoints(nullptr, column, reinterpret_cast<POINT*>(&label), 2);
    const int width = label.right - label.left, left = client.right - margin - width;
    const int buttonTop = client.bottom - margin - buttonHeight, paneTop = label.bottom + gap;
    MoveWindow(labelWindow, left, label.top, width, label.bottom - label.top, TRUE);
    MoveWindow(GetDlgItem(column, PaneId), left, paneTop, width, std::max(0, buttonTop - gap - paneTop), TRUE);
    MoveWindow(GetDlgItem(column, ButtonId), left + width - buttonWidth, buttonTop, buttonWidth, buttonHeight, TRUE);
}

std::string SelectedFile(HWND column) {
    std::wstring path(32768, L'\0');
    const LRESULT length = SendMessageW(GetParent(column), CDM_GETFILEPATH, static_cast<WPARAM>(path.size()),
                                        reinterpret_cast<LPARAM>(path.data()));
    if (length <= 0 || static_cast<size_t>(length) > path.size()) return {};
    return Narrow(path.c_str());
}

// Where the pane draws its picture: inside its sunken edge.
SIZE PaneArea(HWND column) {
    RECT pane;
    GetClientRect(GetDlgItem(column, PaneId), &pane);
    const int edgeX = 2 * GetSystemMetrics(SM_CXEDGE), edgeY = 2 * GetSystemMetrics(SM_CYEDGE);
    return SIZE{std::max<LONG>(0, pane.right - edgeX), std::max<LONG>(0, pane.bottom - edgeY)};
}

void ShowPicture(HWND column, Preview& preview, std::optional<PanePicture> picture) {
    preview.Picture = std::move(picture);
    std::string label = "画像:";
    if (preview.Picture) {
        char size[40];
        std::snprintf(size, sizeof size, " (%dx%d)", preview.Picture->Width, preview.Picture->Height);
        label = size;
    }
    SetDlgItemTextW(column, LabelId, Wide(label).c_str());
    EnableWindow(GetDlgItem(column, ButtonId), preview.Picture.has_value());
    InvalidateRect(GetDlgItem(column, PaneId), nullptr, FALSE);
}

// The pane shows nothing until the worker has the picture of the file.
void ShowPreview(HWND column, Preview& preview, const std::string& fileName) {
    if (fileName == preview.FileName) return;
    preview.FileName = fileName;
    preview.Pane = PaneArea(column);
    ShowPicture(column, preview, std::nullopt);
    if (preview.Worker) preview.Worker->Request(fileName, preview.Pane.cx, preview.Pane.cy);
}

// A pane made larger than the one the picture was reduced for gets it read again.
void FitPreviewToPane(HWND column, Preview& preview) {
    const SIZE pane = PaneArea(column);
    if (preview.FileName.empty() || (pane.cx <= preview.Pane.cx && pane.cy <= preview.Pane.cy)) return;
    const std::string fileName = preview.FileName;
    preview.FileName.clear();
    ShowPreview(column, preview, fileName);
}

INT_PTR ColumnMessage(HWND column, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(column, DWLP_USER, reinterpret_cast<const OPENFILENAMEW*>(lParam)->lCustData);
        SendDlgItemMessageW(column, LabelId, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont()), FALSE);
        Preview& preview = *PreviewOf(column);
        preview.Worker = std::make_unique<PreviewWorker>(column, PictureReadyMessage, preview.Source);
        SetTimer(column, TimeCheckTimer, TimeCheckPeriodMs, nullptr);
        return TRUE;
    }
    Preview* preview = PreviewOf(column);
    if (!preview) return FALSE;  // messages before WM_INITDIALOG
    switch (message) {
    case PictureReadyMessage:
        if (preview->Worker)
            if (std::optional<PanePicture> picture = preview->Worker->Take())
                ShowPicture(column, *preview, std::move(picture));
        return TRUE;
    case WM_TIMER:
        if (wParam != TimeCheckTimer) return FALSE;
        if (preview->Worker) preview->Worker->CheckTime();
        return TRUE;
    case WM_DESTROY:
        // Asks a read still running to stop; its thread ends by itself, unwaited for.
        KillTimer(column, TimeCheckTimer);
        preview->Worker.reset();
        return FALSE;
    case WM_NOTIFY:
        switch (reinterpret_cast<const NMHDR*>(lParam)->code) {
        case CDN_INITDONE: PostMessageW(column, LayoutMessage, 0, 0); break;
        case CDN_SELCHANGE: ShowPreview(column, *preview, SelectedFile(column)); break;
        case CDN_FOLDERCHANGE:
        case CDN_TYPECHANGE: ShowPreview(column, *preview, {}); break;  // the selection is gone
        }
        return FALSE;
    case WM_SIZE: PostMessageW(column, LayoutMessage, 0, 0); return FALSE;
    case LayoutMessage:
        Layout(column);
        FitPreviewToPane(column, *preview);
        return TRUE;
    case WM_DRAWITEM:
        if (wParam != PaneId) return FALSE;
        DrawPreviewPane(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam),
                        preview->Picture ? &preview->Picture->Picture : nullptr);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == ButtonId && HIWORD(wParam) == BN_CLICKED && preview->Picture) {
            // The pane holds a reduced picture: the full one is the plug-in's, or read for this
            // window alone.
            const std::string caption = base::FileNamePart(preview->FileName);
            if (preview->Picture->Full) {
                const graphics::TBitmap full = *preview->Picture->Full;
                ShowFullSizePicture(GetParent(column), full, caption);
            } else if (const std::optional<graphics::TBitmap> picture = LoadPreviewPicture(preview->FileName)) {
                ShowFullSizePicture(GetParent(column), *picture, caption);
            }
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// The hook is the dialog procedure of our column, a Win32 frame: nothing may escape it.
UINT_PTR CALLBACK ColumnHook(HWND column, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    Guarded([&] { result = ColumnMessage(column, message, wParam, lParam); });
    return static_cast<UINT_PTR>(result);
}

}  // namespace

std::optional<std::string> RunOpenPictureDialog(HWND owner, const std::string& filter, int& filterIndex,
                                                const std::string& initialDir, const PreviewSource& source) {
    std::wstring name(32768, L'\0');
    const std::wstring wfilter = DialogFilter(filter), folder = Wide(initialDir);
    const DialogTemplate column = PreviewColumn();
    Preview preview;
    preview.Source = source;
    OPENFILENAMEW ofn = {sizeof(ofn)};
    ofn.hwndOwner = owner;
    // With OFN_ENABLETEMPLATEHANDLE this is the template itself (fixed memory).
    ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(column.Get()));
    ofn.lpstrFilter = wfilter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING | OFN_HIDEREADONLY |
                OFN_NOCHANGEDIR;
    ofn.lpfnHook = ColumnHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&preview);
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    filterIndex = static_cast<int>(ofn.nFilterIndex);
    return Narrow(name.c_str());
}

}  // namespace ui
