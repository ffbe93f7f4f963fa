/*
 * Wraps the system's slider control, which itself holds the position, and reports moves through
 * OnChange. Code changes pass through SetPosition and the user's through ScrollNotify.
 */
#include "ui/TrackBar.h"

#include <commctrl.h>

namespace ui {

TTrackBar::TTrackBar(TWinControl& parent, int left, int top, int width, int height, int min, int max, int position,
                     int thumbLength)
    : thumbLength_(thumbLength) {
    // A static local, so the control class is registered once, before the first slider is created.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX init = {sizeof(init), ICC_BAR_CLASSES};
        return InitCommonControlsEx(&init) != FALSE;
    }();
    (void)registered;
    CreateSystem(TRACKBAR_CLASSW, WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTTOM | TBS_AUTOTICKS | TBS_FIXEDLENGTH,
                 0, parent, left, top, width, height, "");
    SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, min);
    SendMessageW(Handle(), TBM_SETRANGEMAX, FALSE, max);
    SendMessageW(Handle(), TBM_SETTICFREQ, 1, 0);
    SendMessageW(Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scale(thumbLength)), 0);
    // Set after the range, since the control limits the position to the range it has at that
    // moment.
    SendMessageW(Handle(), TBM_SETPOS, TRUE, position);
}

void TTrackBar::ApplyDpi() {
    TWinControl::ApplyDpi();
    SendMessageW(Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(Scale(thumbLength_)), 0);
}

int TTrackBar::Position() const { return static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0)); }

void TTrackBar::SetPosition(int value) {
    // Setting the present position again does not run OnChange, so a handler that writes the same
    // value back does not loop.
    if (value == Position()) return;
    SendMessageW(Handle(), TBM_SETPOS, TRUE, value);  // sends no notification of its own
    if (OnChange) OnChange(this);
}

void TTrackBar::ScrollNotify(WORD) {
    if (OnChange) OnChange(this);
}

}  // namespace ui
