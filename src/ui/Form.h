#pragma once
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "ui/WinControl.h"

namespace ui {
class TPopupMenu;
}

namespace ui {

enum class TFormBorderStyle { bsSizeable, bsSingle, bsDialog };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDefault, poScreenCenter };

// A form's designed frame and size.
struct TFormDesign {
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsSizeable;
    bool SystemMenu = true;  // with it, the caption's buttons
    TFormStyle FormStyle = TFormStyle::fsNormal;
    TPosition Position = TPosition::poDefault;
    // The client size is in device pixels at every DPI (a window the size of a picture's part),
    // not designed at 96 DPI and scaled like the rest of the interface.
    bool ClientInDevicePixels = false;
};

// A top-level window. Its window exists, hidden, from construction on, so its position is
// known before it is first shown. Setting a client size that differs from the current one runs
// FormResize before the setter returns.
class TForm : public TWinControl {
public:
    explicit TForm(const TFormDesign& design);

    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int value);
    void SetClientHeight(int value);
    std::string Caption() const { return Text(); }
    void SetCaption(const std::string& caption) { SetText(caption); }

    // Shows the form modally: the other forms take no input until Close.
    void ShowModal();
    void Close();

    // Opens on a right click in the client area.
    TPopupMenu* PopupMenu = nullptr;

    // Keys such as Tab move between this form's controls (the loop calls IsDialogMessage).
    bool DialogKeys = false;

    // A key pressed anywhere in this form, seen before its controls get it: true when the form
    // handled it. Modifiers are read with GetKeyState.
    virtual bool ShortCut(UINT /*virtualKey*/) { return false; }

    // The DPI the form and its controls are laid out for: the system's when it is made, then its
    // monitor's as Windows tells it (WM_DPICHANGED).
    int Dpi() const override { return dpi_; }

protected:
    virtual void FormResize() {}
    virtual void FormPaint() {}
    // Closing the main form ends the program.
    virtual void FormClose() {}
    // The palette this form asks the system to realise while it is active (none by default).
    virtual const std::vector<graphics::RGBQuad>* ShownPalette() const { return nullptr; }
    // Scroll range of an automatically scrolling form: {0,0} means no scrolling.
    virtual SIZE ScrollExtent() const { return SIZE{0, 0}; }
    // Places the children for the client size and scroll position.
    virtual void AlignControls() {}
    // After the form and its designed controls were laid out again for a new DPI.
    virtual void FormDpiChanged() {}
    void UpdateScrollBars();
    POINT ScrollPosition() const { return scroll_; }

    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Gives the keyboard focus to the control that had it when the form was last deactivated,
    // or else to the first control in tab order; false when the form has no such control.
    bool FocusControl();
    void Scroll(int bar, WORD code);
    bool RealizePalette(bool background);
    // The window moved to a monitor of another DPI: the suggested rectangle; a client in device
    // pixels keeps its size there, and a window the user cannot size takes its designed client
    // size at the new DPI exactly; then every control is laid out again.
    void DpiChanged(int dpi, const RECT& suggested);
    // Sizes the window so that its client area, inside the frame it has now, is that size.
    void FitClient(SIZE client);

    int dpi_;
    bool clientInDevicePixels_;
    bool sizeable_;
    SIZE designClient_;
    SIZE lastClient_ = {0, 0};
    POINT scroll_ = {0, 0};
    bool modal_ = false;
    bool updatingScroll_ = false;
    HWND focused_ = nullptr;  // the control with the focus when the form was last deactivated
};

}  // namespace ui
