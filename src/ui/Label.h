#pragma once
#include <string>

#include "graphics/Bitmap.h"
#include "ui/WinControl.h"

namespace ui {

// Text that sizes itself to its caption, and fits and repaints whenever the caption changes.
// A left press captures the mouse, so the release is
// seen wherever it happens and a click is a release over the label; a right or middle press
// does not capture, so its release outside the label is not seen.
class TLabel : public TWinControl {
public:
    TLabel(TWinControl& parent, int left, int top, const std::string& caption);
    ~TLabel() override;

    graphics::TColor FontColor() const { return fontColor_; }
    void SetFontColor(graphics::TColor color);
    void SetUnderline(bool underline);
    // The font of the new DPI, and the label fits its text again.
    void ApplyDpi() override;

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FitToText();
    void MakeUnderlineFont();
    HFONT Font() const;

    graphics::TColor fontColor_ = 0x000000;
    bool underline_ = false;
    HFONT underlineFont_ = nullptr;
    bool clickArmed_ = false;  // a single left press started here; a double-click's second is no click
};

}  // namespace ui
