#pragma once
#include <memory>
#include <string>

#include "app/Settings.h"
#include "app/SettingsText.h"

namespace ui {
class TTimer;
}

namespace app {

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

    // Forgets the text read at start and takes the windows as they stand now for written: a
    // fresh file is written at the end.
    void StartFresh();

    // Called by the timer: writes a change that has stood since the last call.
    void Poll();
    // When the program ends normally, while its windows still stand.
    void Finish();
    // Finish has run: the windows are about to go.
    bool Finished() const { return finished_; }

private:
    void Write(const Settings& settings);

    std::string path_;
    SettingsText text_;
    bool writeAtEnd_;
    bool mayWrite_;
    bool lastWriteDone_ = true;
    bool finished_ = false;
    Settings written_, seen_;
    std::unique_ptr<ui::TTimer> timer_;
};

// The program's keeper, when it keeps its settings (tests run without one).
extern SettingsKeeper* TheSettingsKeeper;

}  // namespace app
