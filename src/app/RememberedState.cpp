#include "app/RememberedState.h"

#include <algorithm>

#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "cutout/Unit3.h"
#include "ui/Timer.h"
#include "zoom/Unit4.h"

namespace app {

SettingsKeeper* TheSettingsKeeper = nullptr;

namespace {

int EntryCount(const std::string& filter) { return static_cast<int>(std::count(filter.begin(), filter.end(), '|') + 1) / 2; }

Settings::Point PlaceOf(const ui::TForm& form) { return Settings::Point{form.Left(), form.Top()}; }

// Moves the form, its size kept, to the remembered place made wholly visible.
void Place(ui::TForm& form, const Settings::Point& at) {
    const RECT r = OnNearestWorkArea(RECT{at.X, at.Y, at.X + form.Width(), at.Y + form.Height()});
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

// One of the four windows is in front: keys pressed in another program, or typed into a dialog
// of ours (a capital letter in a file name), are not the start's Shift.
bool FormInFront() {
    const HWND front = GetForegroundWindow();
    return front && (front == Form1->Handle() || front == Form2->Handle() || front == Form3->Handle() ||
                     front == Form4->Handle());
}

}  // namespace

RECT OnNearestWorkArea(const RECT& window) {
    MONITORINFO monitor = {sizeof(monitor)};
    if (!GetMonitorInfoW(MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST), &monitor)) return window;
    const RECT& work = monitor.rcWork;
    const LONG width = std::min(window.right - window.left, work.right - work.left);
    const LONG height = std::min(window.bottom - window.top, work.bottom - work.top);
    const LONG left = std::clamp(window.left, work.left, work.right - width);
    const LONG top = std::clamp(window.top, work.top, work.bottom - height);
    return RECT{left, top, left + width, top + height};
}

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
    const RECT main = OnNearestWorkArea(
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
    Place(*Form2, s.CutoutPlace.value_or(Settings::Point{Form1->Left() + Form1->Scale(32), Form1->Top() + Form1->Scale(32)}));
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
    Form1->SaveDialog.FilterIndex = s.SaveType <= EntryCount(Form1->SaveDialog.Filter) ? s.SaveType : 1;
}

SettingsKeeper::SettingsKeeper(std::string path, SettingsText text, bool writeAtEnd, bool mayWrite)
    : path_(std::move(path)), text_(std::move(text)), writeAtEnd_(writeAtEnd), mayWrite_(mayWrite),
      written_(CaptureSettings()), seen_(written_), timer_(std::make_unique<ui::TTimer>(1000)) {
    timer_->OnTimer = [this](ui::TComponent*) { Poll(); };
    timer_->SetEnabled(true);
}

void SettingsKeeper::UndoOnLateShift(const Settings& designed, std::string designedCaption) {
    const ULONGLONG deadline = GetTickCount64() + 2000;
    shiftCheck_ = std::make_unique<ui::TTimer>(100);
    shiftCheck_->OnTimer = [this, deadline, designed, designedCaption](ui::TComponent*) {
        if (GetTickCount64() >= deadline) shiftCheck_->SetEnabled(false);
        // Held, not pressed for a letter: down at three checks in a row.
        shiftHeld_ = GetAsyncKeyState(VK_SHIFT) < 0 && FormInFront() ? shiftHeld_ + 1 : 0;
        if (shiftHeld_ < 3) return;
        shiftCheck_->SetEnabled(false);
        ApplySettings(designed);
        Form2->SetCaption(designedCaption);
        // A picture named at start keeps the main window fitted to it, as it would have been.
        if (!Form1->FullSizeBitmap->Empty()) Form4->TrackBar1Change(nullptr);
        text_ = SettingsText{};
        writeAtEnd_ = true;
        written_ = seen_ = CaptureSettings();
    };
    shiftCheck_->SetEnabled(true);
}

SettingsKeeper::~SettingsKeeper() = default;

void SettingsKeeper::Poll() {
    const Settings now = CaptureSettings();
    if (now != written_ && now == seen_) Write(now);
    seen_ = now;
}

void SettingsKeeper::Finish() {
    timer_->SetEnabled(false);
    if (shiftCheck_) shiftCheck_->SetEnabled(false);
    const Settings now = CaptureSettings();
    if (now != written_ || writeAtEnd_ || !lastWriteDone_) Write(now);
}

void SettingsKeeper::Write(const Settings& settings) {
    // A file that was there but could not be read is not replaced by what this run knows.
    if (!mayWrite_) return;
    WriteSettings(settings, text_);
    // Written or not, the same state is not tried again until it changes (a read-only file costs
    // one attempt per change); a failed last attempt is tried once more at the end.
    lastWriteDone_ = WriteSettingsFile(path_, text_);
    written_ = settings;
    writeAtEnd_ = false;
}

}  // namespace app
