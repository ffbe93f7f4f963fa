#include "app/RememberedState.h"

#include "app/SaveFormats.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "cutout/Unit3.h"
#include "ui/WorkArea.h"
#include "zoom/Unit4.h"

namespace app {

namespace {

Settings::Point PlaceOf(const ui::TForm& form) { return Settings::Point{form.Left(), form.Top()}; }

// Moves the form, its size kept, to the remembered place made wholly visible.
void Place(ui::TForm& form, const Settings::Point& at) {
    const RECT r = ui::OnNearestWorkArea(RECT{at.X, at.Y, at.X + form.Width(), at.Y + form.Height()});
    form.SetBounds(r.left, r.top, form.Width(), form.Height());
}

// The main window's place and size when neither maximised nor minimised, in screen coordinates.
// While it is, the placement's normal rectangle, which Windows gives in the work area's
// coordinates (they differ where a task bar stands at the top or left).
RECT NormalBounds(HWND window) {
    RECT r;
    if (!IsZoomed(window) && !IsIconic(window)) {
        GetWindowRect(window, &r);
        return r;
    }
    WINDOWPLACEMENT placement = {sizeof(placement)};
    GetWindowPlacement(window, &placement);
    r = placement.rcNormalPosition;
    MONITORINFO monitor = {sizeof(monitor)};
    if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &monitor))
        OffsetRect(&r, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
    return r;
}

// Maximised, or minimised from maximised: it comes back maximised.
bool Maximised(HWND window) {
    if (IsZoomed(window)) return true;
    WINDOWPLACEMENT placement = {sizeof(placement)};
    GetWindowPlacement(window, &placement);
    return IsIconic(window) && (placement.flags & WPF_RESTORETOMAXIMIZED);
}

}  // namespace

Settings CaptureSettings() {
    Settings s;
    const RECT main = NormalBounds(Form1->Handle());
    s.MainPlace = Settings::Point{main.left, main.top};
    s.MainSize = Settings::Size{main.right - main.left, main.bottom - main.top};
    s.MainMaximised = Maximised(Form1->Handle());
    s.CutoutPlace = PlaceOf(*Form2);
    s.SizeDialogPlace = PlaceOf(*Form3);
    s.ZoomPlace = PlaceOf(*Form4);
    s.CutoutSize = Settings::Size{Form2->ClientWidth(), Form2->ClientHeight()};
    // A reference without a ratio (a free size typed as 0 high) is not worth keeping.
    s.CutoutReference = Form2->RefWidth > 0 && Form2->RefHeight > 0 ? Settings::Size{Form2->RefWidth, Form2->RefHeight}
                                                                     : s.CutoutSize;
    s.Snap = Form2->JPEG1->Checked;
    s.ZoomPercent = Form4->TrackBar1->Position();
    s.Smooth = Form4->CheckBox1->Checked();
    s.OpenFolder = Form1->OpenDialog.InitialDir;
    const int openType = Form1->OpenDialog.FilterIndex;
    if (openType > 1 && openType <= static_cast<int>(Form1->OpenFilter.size()))
        s.OpenType = JoinPatterns(Form1->OpenFilter[static_cast<std::size_t>(openType - 1)].Patterns);
    s.SaveFolder = Form1->SaveDialog.InitialDir;
    s.SaveType = Form1->SaveDialog.FilterIndex;
    return s;
}

void ApplySettings(const Settings& s) {
    // The zoom first: before a picture is shown, a change of the slider fits the main window to
    // an empty picture, and the main window's size is put back below.
    const int mainWidth = Form1->Width(), mainHeight = Form1->Height();
    if (s.Smooth != Form4->CheckBox1->Checked()) Form4->CheckBox1->SetChecked(s.Smooth);
    if (s.ZoomPercent != Form4->TrackBar1->Position()) Form4->TrackBar1->SetPosition(s.ZoomPercent);
    const Settings::Size mainSize = s.MainSize.value_or(Settings::Size{mainWidth, mainHeight});
    const Settings::Point mainPlace = s.MainPlace.value_or(Settings::Point{Form1->Left(), Form1->Top()});
    const RECT main = ui::OnNearestWorkArea(
        RECT{mainPlace.X, mainPlace.Y, mainPlace.X + mainSize.Width, mainPlace.Y + mainSize.Height});
    if (IsZoomed(Form1->Handle()) && !s.MainMaximised) ShowWindow(Form1->Handle(), SW_RESTORE);
    Form1->SetBounds(main.left, main.top, main.right - main.left, main.bottom - main.top);

    // The size as a free size would set it, the reference first: the ratio rule gives the width.
    Form2->RefWidth = s.CutoutReference.Width;
    Form2->RefHeight = s.CutoutReference.Height;
    if (s.CutoutSize != Settings::Size{Form2->ClientWidth(), Form2->ClientHeight()}) {
        Form2->SetClientWidth(s.CutoutSize.Width);
        Form2->SetClientHeight(s.CutoutSize.Height);
    }
    Form2->JPEG1->Checked = s.Snap;
    // The cut-out window stands where it was, or where it places itself beside the main window.
    const POINT cutoutStart = Form2->StartPlace();
    Place(*Form2, s.CutoutPlace.value_or(Settings::Point{cutoutStart.x, cutoutStart.y}));
    if (s.ZoomPlace) Place(*Form4, *s.ZoomPlace);
    if (s.SizeDialogPlace) Place(*Form3, *s.SizeDialogPlace);

    // Whether the folders are still there is asked when a dialog opens: a network or removable
    // drive must not hold up the start.
    Form1->OpenDialog.InitialDir = s.OpenFolder;
    Form1->SaveDialog.InitialDir = s.SaveFolder;
    Form1->OpenDialog.FilterIndex = 1;
    for (std::size_t i = 0; i < Form1->OpenFilter.size(); ++i)
        if (!s.OpenType.empty() && JoinPatterns(Form1->OpenFilter[i].Patterns) == s.OpenType)
            Form1->OpenDialog.FilterIndex = static_cast<int>(i) + 1;
    Form1->SaveDialog.FilterIndex = SaveTypeOrFirst(s.SaveType);
}

}  // namespace app
