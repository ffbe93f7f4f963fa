#pragma once
#include <vector>

#include "ui/Win.h"

namespace ui {

// While it lives, every visible, enabled top-level window of this thread but `keep` takes no
// input: what a modal dialog needs from the program's other windows. They are enabled again
// when it ends, on every path.
class DisabledWindows {
public:
    explicit DisabledWindows(HWND keep);
    ~DisabledWindows();
    DisabledWindows(const DisabledWindows&) = delete;
    DisabledWindows& operator=(const DisabledWindows&) = delete;

private:
    std::vector<HWND> disabled_;
};

}  // namespace ui
