#pragma once
#include "ui/Win.h"

namespace ui {

// Shows the wait cursor for the life of the object and puts back the cursor that was shown
// before, however the scope is left. For commands that keep the message loop waiting.
class BusyCursor {
public:
    BusyCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~BusyCursor() { SetCursor(previous_); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    HCURSOR previous_;
};

}  // namespace ui
