#pragma once
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/SettingsText.h"
#include "ui/Win.h"

namespace ui {
class TTimer;
}

namespace app {

// The settings as the four windows and the two file dialogs stand now.
Settings CaptureSettings();

// Puts remembered settings into the windows before they are first shown: tools first, then
// sizes, then places, each window moved wholly onto the work area of the monitor nearest to its
// remembered place. The designed settings change nothing.
void ApplySettings(const Settings& settings);

// A window's outer rectangle moved (and, when larger, cut) to lie wholly in the work area of the
// monitor nearest to it.
RECT OnNearestWorkArea(const RECT& window);

// Keeps the settings file up to date while the program runs: a change is written once it has
// stood for a second (a window being dragged is written when it comes to rest), and at the end;
// nothing is written while nothing changed. The text read at start keeps what this version does
// not know.
class SettingsKeeper {
public:
    // mayWrite false: the file is there but could not be read, and is left as it is.
    SettingsKeeper(std::string path, SettingsText text, bool writeAtEnd, bool mayWrite = true);
    ~SettingsKeeper();
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;

    // Wine shows a program no key that was held before its windows stood: Shift held down (for
    // three checks 100 ms apart) in the run's first two seconds, while one of the four windows is
    // in front, takes the windows back to the designed start state, as though it had been held
    // at once, and a fresh file is written at the end.
    void UndoOnLateShift(const Settings& designed, std::string designedCaption);

    // Called by the timer: writes a change that has stood since the last call.
    void Poll();
    // When the program ends normally, while its windows still stand.
    void Finish();

private:
    void Write(const Settings& settings);

    std::string path_;
    SettingsText text_;
    bool writeAtEnd_;
    bool mayWrite_;
    bool lastWriteDone_ = true;
    Settings written_, seen_;
    std::unique_ptr<ui::TTimer> timer_, shiftCheck_;
    int shiftHeld_ = 0;  // checks in a row that found Shift down
};

// The program's keeper, when it keeps its settings (tests run without one).
extern SettingsKeeper* TheSettingsKeeper;

}  // namespace app
