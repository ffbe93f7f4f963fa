#pragma once
#include "ui/WinControl.h"

namespace ui {

// A horizontal slider with a tick at every value below the track. OnChange runs when code sets
// a different position, and on every scroll notification while the user works the slider
// (including the one that ends a drag, changed or not).
class TTrackBar : public TWinControl {
public:
    TTrackBar(TWinControl& parent, int left, int top, int width, int height, int min, int max, int position,
              int thumbLength);
    int Position() const;
    void SetPosition(int value);
    TNotifyEvent OnChange;
    // The thumb's designed length at the new DPI too.
    void ApplyDpi() override;

protected:
    void ScrollNotify(WORD code) override;

private:
    int thumbLength_;  // at 96 DPI
};

}  // namespace ui
