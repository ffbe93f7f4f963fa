#include "cutout/Unit2.h"

#include <algorithm>
#include <utility>

#include "cutout/CutoutGeometry.h"
#include "cutout/GridSnap.h"
#include "cutout/SizeRule.h"
#include "cutout/Unit3.h"
#include "base/Exception.h"
#include "base/Numbers.h"
#include "ui/Gdi.h"

TForm2* Form2 = nullptr;

using namespace ui;

TForm2::TForm2(TCutoutHost& host)
    : TForm(TFormDesign{.Caption = "切り出しウィンドウ",
                        .ClientWidth = 320,
                        .ClientHeight = 240,
                        .SystemMenu = false,
                        .FormStyle = TFormStyle::fsStayOnTop,
                        .ClientInDevicePixels = true}),  // the cut-out's size: picture pixels
      host_(host) {
    Timer1 = std::make_unique<TTimer>(100);
    Timer1->OnTimer = [this](TComponent* s) { Timer1Timer(s); };
    PopupMenu1 = std::make_unique<TPopupMenu>(Handle());
    REPAINT1 = &PopupMenu1->Add("再描画");
    REPAINT1->OnClick = [this](TComponent* s) { REPAINT1Click(s); };
    N1 = &PopupMenu1->Add("-");
    N160x1201 = &PopupMenu1->Add("160x120");
    N320x2401 = &PopupMenu1->Add("320x240");
    N640x4801 = &PopupMenu1->Add("640x480");
    for (TMenuItem* preset : {N160x1201, N320x2401, N640x4801})
        preset->OnClick = [this](TComponent* s) { N320x4001Click(s); };
    N2 = &PopupMenu1->Add("自由サイズ");
    N2->OnClick = [this](TComponent* s) { N2Click(s); };
    // Below the designed items, behind a separator of its own, so each of them keeps its place
    // counted from the top (a user's Down presses reach the same size as ever).
    N3 = &PopupMenu1->Add("-");
    JPEG1 = &PopupMenu1->Add("JPEG の格子に合わせる");
    JPEG1->OnClick = [this](TComponent* s) { JPEG1Click(s); };
    PopupMenu = PopupMenu1.get();
    FormCreate();
    Show();
    created_ = true;
}

POINT TForm2::StartPlace() const {
    const TForm& host = host_.HostForm();
    return POINT{host.Left() + host.Scale(32), host.Top() + host.Scale(32)};
}

void TForm2::FormCreate() {
    const POINT start = StartPlace();
    SetLeft(start.x);
    SetTop(start.y);
    RefWidth = ClientWidth();
    RefHeight = ClientHeight();
}

POINT TForm2::PictureOrigin() const { return host_.PictureImage().ClientOrigin(); }

graphics::Rect TForm2::CutoutRect() const {
    const POINT client = ClientOrigin(), picture = PictureOrigin();
    return cutout::CutoutRect({client.x, client.y}, {picture.x, picture.y}, ClientWidth(), ClientHeight());
}

void TForm2::PaintCutout(graphics::TBitmap& target) {
    graphics::ViewTiles& picture = host_.PictureImage().ShownTiles();
    cutout::RenderCutout(target, picture, CutoutRect());
    // The preview at the device size of its box: drawn one to one, never stretched.
    TImage& box = host_.PreviewImage();
    graphics::TBitmap& preview = box.Picture();
    if (preview.Width() != box.Width() || preview.Height() != box.Height()) preview.SetSize(box.Width(), box.Height());
    cutout::RenderCutout(preview, picture, CutoutRect());
}

void TForm2::FormPaint() {
    if (windowImage_.Width() != ClientWidth() || windowImage_.Height() != ClientHeight())
        windowImage_.SetSize(ClientWidth(), ClientHeight());
    PaintCutout(windowImage_);
    WindowDc dc(Handle());
    DrawBitmap(dc.Dc(), 0, 0, windowImage_);
}

void TForm2::Timer1Timer(TComponent*) {
    // The main window counts too: when it moves or scrolls, other pixels lie under this window,
    // and what it shows must stay what a save would write.
    const POINT picture = PictureOrigin();
    if (Left() != LastLeft || Top() != LastTop || picture.x != lastPictureOrigin_.x ||
        picture.y != lastPictureOrigin_.y)
        FormPaint();
    LastLeft = Left();
    LastTop = Top();
    lastPictureOrigin_ = picture;
}

void TForm2::REPAINT1Click(TComponent*) { FormPaint(); }

void TForm2::PictureChanged() {
    LastLeft -= 1;  // the next tick takes the window for moved since it last looked
    FormPaint();
}

void TForm2::FormResize() {
    SetClientWidth(cutout::WidthForHeight(ClientHeight(), RefWidth, RefHeight, ClientWidth()));
    SetCaption(cutout::SizeCaption(ClientWidth(), ClientHeight()));
}

void TForm2::N320x4001Click(TComponent* Sender) {
    const auto [width, height] = Sender == N160x1201 ? std::pair{160, 120}
                                 : Sender == N640x4801 ? std::pair{640, 480}
                                                       : std::pair{320, 240};
    SetClientWidth(width);
    SetClientHeight(height);
    FormPaint();
    RefWidth = ClientWidth();
    RefHeight = ClientHeight();
}

void TForm2::N2Click(TComponent*) {
    Form3->Edit1->SetText(base::IntToStr(ClientWidth()));
    Form3->Edit2->SetText(base::IntToStr(ClientHeight()));
    // The decided size's ratio is the one the resize rule keeps as the size is set below.
    Form3->OnDecided = [this](int width, int height) {
        RefWidth = width;
        RefHeight = height;
    };
    Form3->ShowModal();
    const int width = base::StrToIntLenient(Form3->Edit1->Text());
    const int height = base::StrToIntLenient(Form3->Edit2->Text());
    // A size below 1 has no ratio to keep (the dialog refused it): nothing changes.
    if (width < 1 || height < 1) return;
    SetClientWidth(width);
    SetClientHeight(height);
    RefWidth = ClientWidth();
    RefHeight = ClientHeight();
}

void TForm2::JPEG1Click(TComponent*) {
    JPEG1->Checked = !JPEG1->Checked;
    if (const auto grid = SnapGrid()) {
        const graphics::Rect r = CutoutRect();
        SetBounds(Left() + cutout::NearestGridPoint(r.Left, grid->first) - r.Left,
                  Top() + cutout::NearestGridPoint(r.Top, grid->second) - r.Top, Width(), Height());
    }
}

std::optional<std::pair<int, int>> TForm2::SnapGrid() const {
    if (!JPEG1->Checked) return std::nullopt;
    return host_.JpegGrid();
}

graphics::TBitmap TForm2::Capture() {
    graphics::TBitmap capture;  // the display's pixel format
    capture.SetSize(ClientWidth(), ClientHeight());
    if (capture.Empty()) throw base::Exception("切り出し範囲の大きさが 0 です");
    PaintCutout(capture);  // covers every pixel, black first: no background fill shows through
    return capture;
}

bool TForm2::ShortCut(UINT virtualKey) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    // The main window's keys work here too: copy, quick save, next and previous picture.
    if ((ctrl && (virtualKey == 'C' || virtualKey == 'S')) || virtualKey == VK_NEXT || virtualKey == VK_PRIOR)
        return host_.HostForm().ShortCut(virtualKey);
    int dx = 0, dy = 0;
    switch (virtualKey) {
    case VK_LEFT: dx = -1; break;
    case VK_RIGHT: dx = 1; break;
    case VK_UP: dy = -1; break;
    case VK_DOWN: dy = 1; break;
    default: return false;
    }
    const int step = shift ? 10 : 1;
    if (ctrl) {
        // As a frame drag would: the height changes and the width follows the ratio.
        SetClientHeight(std::max(0, ClientHeight() + (dx + dy) * step));
    } else if (const auto grid = SnapGrid()) {
        // From grid point to grid point.
        const graphics::Rect r = CutoutRect();
        const int left = dx ? cutout::GridStep(r.Left, grid->first, dx * step) : cutout::NearestGridPoint(r.Left, grid->first);
        const int top = dy ? cutout::GridStep(r.Top, grid->second, dy * step) : cutout::NearestGridPoint(r.Top, grid->second);
        SetBounds(Left() + left - r.Left, Top() + top - r.Top, Width(), Height());
    } else {
        SetBounds(Left() + dx * step, Top() + dy * step, Width(), Height());
    }
    return true;
}

LRESULT TForm2::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;  // the paint routine covers the whole client area
    if (message == WM_GETMINMAXINFO) {
        // The system's smallest width for a window with a caption (about 116 pixels) would bend
        // the ratio of small cut-outs, whoever sizes the window: only the frame is the limit.
        const LRESULT result = TForm::WndProc(message, wParam, lParam);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{Width() - ClientWidth(), Height() - ClientHeight()};
        return result;
    }
    if (message == WM_ENTERSIZEMOVE) {
        GetCursorPos(&dragCursor_);
        dragWindow_ = POINT{Left(), Top()};
    }
    if (message == WM_MOVING) {
        // A drag with the snap on: the cut-out's top left goes to the grid point nearest to
        // where the pointer would take it. That place is reckoned from the drag's start, as some
        // systems add each pointer move to the last rectangle given back.
        if (const auto grid = SnapGrid()) {
            auto* proposed = reinterpret_cast<RECT*>(lParam);
            POINT cursor;
            GetCursorPos(&cursor);
            const int windowLeft = dragWindow_.x + cursor.x - dragCursor_.x;
            const int windowTop = dragWindow_.y + cursor.y - dragCursor_.y;
            const graphics::Rect r = CutoutRect();
            const int left = r.Left + windowLeft - Left(), top = r.Top + windowTop - Top();
            const int width = proposed->right - proposed->left, height = proposed->bottom - proposed->top;
            proposed->left = windowLeft + cutout::NearestGridPoint(left, grid->first) - left;
            proposed->top = windowTop + cutout::NearestGridPoint(top, grid->second) - top;
            proposed->right = proposed->left + width;
            proposed->bottom = proposed->top + height;
            return TRUE;
        }
    }
    // Repaint while the user drags, not only at the next poll.
    if (message == WM_MOVE && created_) Timer1Timer(Timer1.get());
    return TForm::WndProc(message, wParam, lParam);
}
