#pragma once
#include <functional>

#include "graphics/Bitmap.h"
#include "ui/WinControl.h"

namespace ui {

// Shows a bitmap. With AutoSize the control takes the picture's size whenever the picture
// changes and both sides are above 0, and a size asked of it directly is replaced by the
// picture's (zero included). With Stretch the picture is drawn scaled to the control.
class TImage : public TWinControl {
public:
    TImage(TWinControl& parent, int left, int top, int width, int height);

    graphics::TBitmap& Picture() { return picture_; }
    const graphics::TBitmap& Picture() const { return picture_; }

    bool AutoSize = false;
    bool Stretch = false;
    // Runs after the control changed its own size (its parent lays itself out again).
    std::function<void()> OnResize;

    void SetBounds(int left, int top, int width, int height) override;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PictureChanged();
    graphics::TBitmap picture_;
};

}  // namespace ui
