#pragma once
#include <string>

#include "ui/WinControl.h"

namespace ui {

// Children sit in a parent's client area; these are the plain ones the forms need.

// A raised panel that holds other controls.
class TPanel : public TWinControl {
public:
    TPanel(TWinControl& parent, int left, int top, int width, int height);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A frame around a group of controls (no caption).
class TGroupBox : public TWinControl {
public:
    TGroupBox(TWinControl& parent, int left, int top, int width, int height);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class TButton : public TWinControl {
public:
    TButton(TWinControl& parent, int left, int top, int width, int height, const std::string& caption);
    TNotifyEvent OnClick;
    // What a click does, as if the user had clicked.
    void Click();

protected:
    void CommandNotify(WORD code) override;
};

// A check box that checks and unchecks itself when clicked; OnClick runs after every change,
// by the user or by SetChecked.
class TCheckBox : public TWinControl {
public:
    TCheckBox(TWinControl& parent, int left, int top, int width, int height, const std::string& caption);
    TNotifyEvent OnClick;
    bool Checked() const;
    void SetChecked(bool checked);

protected:
    void CommandNotify(WORD code) override;
};

class TEdit : public TWinControl {
public:
    TEdit(TWinControl& parent, int left, int top, int width, int height, const std::string& text);
};

}  // namespace ui
