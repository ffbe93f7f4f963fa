#include "app/StartShift.h"

#include "app/RememberedState.h"
#include "app/SettingsKeeper.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "cutout/Unit3.h"
#include "ui/KeyAndClock.h"
#include "ui/Timer.h"
#include "zoom/Unit4.h"

namespace app {

namespace {

// One of the four windows is in front: keys pressed in another program, or typed into a dialog
// of ours (a capital letter in a file name), are not the start's Shift.
bool FormInFront() {
    const HWND front = GetForegroundWindow();
    return front && (front == Form1->Handle() || front == Form2->Handle() || front == Form3->Handle() ||
                     front == Form4->Handle());
}

}  // namespace

StartShift::StartShift() : heldAtStart_(ui::ShiftDown()) {}

StartShift::~StartShift() = default;

void StartShift::WatchLate(SettingsKeeper& keeper, Settings designed, std::string designedCaption) {
    if (heldAtStart_) return;
    keeper_ = &keeper;
    designed_ = std::move(designed);
    designedCaption_ = std::move(designedCaption);
    deadline_ = ui::TickCount() + WatchMilliseconds;
    downInARow_ = 0;
    timer_ = std::make_unique<ui::TTimer>(CheckMilliseconds);
    timer_->OnTimer = [this](ui::TComponent*) { Check(); };
    timer_->SetEnabled(true);
}

bool StartShift::Check() {
    if (!timer_ || !timer_->Enabled()) return false;
    // The end of the run stops the watch: the windows are going.
    if (keeper_->Finished()) {
        timer_->SetEnabled(false);
        return false;
    }
    // The check at the deadline is the last.
    if (ui::TickCount() >= deadline_) timer_->SetEnabled(false);
    // Held, not pressed for a letter: down at three checks in a row.
    downInARow_ = ui::ShiftDown() && FormInFront() ? downInARow_ + 1 : 0;
    if (downInARow_ < ChecksHeld) return timer_->Enabled();
    timer_->SetEnabled(false);
    GoBackToDesigned();
    return false;
}

void StartShift::GoBackToDesigned() {
    ApplySettings(designed_);
    Form2->SetCaption(designedCaption_);
    // A picture named at start keeps the main window fitted to it, as it would have been.
    if (!Form1->FullSizeBitmap->Empty()) Form1->Shown.ShowAgain();
    keeper_->StartFresh();
}

}  // namespace app
