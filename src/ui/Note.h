#pragma once
#include <memory>
#include <string>

#include "ui/Timer.h"
#include "ui/WinControl.h"

namespace ui {

// A small tooltip-coloured note: one line of text shown at a screen point for a while, that
// neither takes the focus nor activates any window.
class TNote : public TWinControl {
public:
    explicit TNote(HWND owner);

    // Shows text with its top-left corner at (left, top), or above `above` when it would leave
    // the screen at the bottom, and hides it again after the given time.
    void ShowBelow(int left, int top, int above, const std::string& text, unsigned milliseconds);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::unique_ptr<TTimer> hideTimer_;
};

}  // namespace ui
