#pragma once
#include "app/Settings.h"

namespace app {

// The settings as the four windows and the two file dialogs stand now.
Settings CaptureSettings();

// Puts remembered settings into the windows before they are first shown: tools first, then
// sizes, then places, each window moved wholly onto the work area of the monitor nearest to its
// remembered place. The designed settings change nothing.
void ApplySettings(const Settings& settings);

}  // namespace app
