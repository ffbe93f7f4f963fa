/*
 * Creates the simple child controls and turns their window messages into painting or events. The
 * panel and the group box draw their own edges in WndProc and pass everything but WM_PAINT to
 * TWinControl. The button, check box and edit wrap system classes; clicks on the first two arrive
 * in CommandNotify as BN_CLICKED and end in OnClick, which may be empty.
 */
#include "ui/Controls.h"

#include "ui/Gdi.h"

namespace ui {

TPanel::TPanel(TWinControl& parent, int left, int top, int width, int height) {
    parent_ = &parent;
    // A container in the tab order: Tab and the first focus reach the controls inside.
    CreateOwn(L"TrapellaControl", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT,
              parent.Handle(), left, top, width, height, "");
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintScope scope(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        DrawEdge(scope.Dc(), &r, BDR_RAISEDINNER, BF_RECT);
        return 0;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

TGroupBox::TGroupBox(TWinControl& parent, int left, int top, int width, int height) {
    parent_ = &parent;
    // WS_EX_CONTROLPARENT lets Tab navigation go into the group's controls, as in the panel.
    CreateOwn(L"TrapellaControl", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT, parent.Handle(), left,
              top, width, height, "");
}

LRESULT TGroupBox::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PaintScope scope(Handle());
        RECT r;
        GetClientRect(Handle(), &r);
        r.top += 6;  // half the font's height: where a caption's middle would be
        DrawEdge(scope.Dc(), &r, EDGE_ETCHED, BF_RECT);
        return 0;
    }
    return TWinControl::WndProc(message, wParam, lParam);
}

TButton::TButton(TWinControl& parent, int left, int top, int width, int height, const std::string& caption) {
    CreateSystem(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, parent, left, top, width, height, caption);
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

void TButton::CommandNotify(WORD code) {
    if (code == BN_CLICKED) Click();
}

TCheckBox::TCheckBox(TWinControl& parent, int left, int top, int width, int height, const std::string& caption) {
    // With BS_AUTOCHECKBOX the system flips the mark before it sends BN_CLICKED, so a handler that
    // asks Checked() already gets the new state.
    CreateSystem(L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent, left, top, width, height, caption);
}

bool TCheckBox::Checked() const { return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool checked) {
    // Setting the state it already has does nothing, so a handler that sets the same value again
    // does not recurse.
    if (checked == Checked()) return;
    SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    // BM_SETCHECK sends no BN_CLICKED, so the event is raised by hand here.
    if (OnClick) OnClick(this);
}

void TCheckBox::CommandNotify(WORD code) {
    if (code == BN_CLICKED && OnClick) OnClick(this);
}

TEdit::TEdit(TWinControl& parent, int left, int top, int width, int height, const std::string& text) {
    CreateSystem(L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, parent, left, top, width, height,
                 text);
}

}  // namespace ui
