#include "app/SettingsKeeper.h"

#include "app/RememberedState.h"
#include "app/SettingsFile.h"
#include "ui/Timer.h"

namespace app {

SettingsKeeper* TheSettingsKeeper = nullptr;

SettingsKeeper::SettingsKeeper(std::string path, SettingsText text, bool writeAtEnd, bool mayWrite)
    : path_(std::move(path)), text_(std::move(text)), writeAtEnd_(writeAtEnd), mayWrite_(mayWrite),
      written_(CaptureSettings()), seen_(written_), timer_(std::make_unique<ui::TTimer>(1000)) {
    timer_->OnTimer = [this](ui::TComponent*) { Poll(); };
    timer_->SetEnabled(true);
}

SettingsKeeper::~SettingsKeeper() = default;

void SettingsKeeper::StartFresh() {
    text_ = SettingsText{};
    writeAtEnd_ = true;
    written_ = seen_ = CaptureSettings();
}

void SettingsKeeper::Poll() {
    const Settings now = CaptureSettings();
    if (now != written_ && now == seen_) Write(now);
    seen_ = now;
}

void SettingsKeeper::Finish() {
    finished_ = true;
    timer_->SetEnabled(false);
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
