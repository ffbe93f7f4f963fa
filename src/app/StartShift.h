#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/Settings.h"

namespace ui {
class TTimer;
}

namespace app {

class SettingsKeeper;

// Shift held as the program starts asks for the designed start, whatever the settings file says,
// and a fresh file written at the end. Wine shows a program no key that was held before its
// windows stood, so Shift held within two seconds after the settings were put into the windows
// counts too: held, not pressed for a capital letter typed into a dialog (down at three checks
// 100 ms apart), while one of the four windows is in front (not a key of another program). It
// takes the windows back to the designed state, as though it had been held at once.
class StartShift {
public:
    // Reads the key: as the program starts, before the settings file is read.
    StartShift();
    ~StartShift();
    StartShift(const StartShift&) = delete;
    StartShift& operator=(const StartShift&) = delete;

    // Shift was down at start: the settings file is not read, and a fresh one is written at the end.
    bool HeldAtStart() const { return heldAtStart_; }

    // Once the remembered settings stand (unless Shift was held at start): a timer checks every
    // 100 ms. A late Shift puts back the designed state and caption, the windows' state before
    // the settings, and has the keeper write a fresh file at the end.
    void WatchLate(SettingsKeeper& keeper, Settings designed, std::string designedCaption);

    // One check, as the timer makes it: false once the watch is over.
    bool Check();

    static constexpr unsigned CheckMilliseconds = 100;
    static constexpr std::uint64_t WatchMilliseconds = 2000;
    static constexpr int ChecksHeld = 3;

private:
    void GoBackToDesigned();

    bool heldAtStart_;
    SettingsKeeper* keeper_ = nullptr;
    Settings designed_;
    std::string designedCaption_;
    std::uint64_t deadline_ = 0;
    int downInARow_ = 0;  // checks in a row that found Shift down
    std::unique_ptr<ui::TTimer> timer_;
};

}  // namespace app
