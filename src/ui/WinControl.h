#pragma once
#include <string>

#include "ui/Component.h"
#include "ui/Win.h"

namespace ui {

// A window and the object that answers its messages. The object is bound to the window on
// WM_NCCREATE (or right after creation for the system's control classes, which we subclass)
// and unbound on WM_NCDESTROY; no C++ exception ever leaves the window procedure.
class TWinControl : public TComponent {
public:
    TWinControl() = default;
    TWinControl(const TWinControl&) = delete;
    TWinControl& operator=(const TWinControl&) = delete;
    ~TWinControl() override;

    HWND Handle() const { return hwnd_; }
    TWinControl* Parent() const { return parent_; }

    // Position relative to the parent's client area; for a top-level window, the outer
    // position on the screen.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value) { SetBounds(value, Top(), Width(), Height()); }
    void SetTop(int value) { SetBounds(Left(), value, Width(), Height()); }
    void SetWidth(int value) { SetBounds(Left(), Top(), value, Height()); }
    void SetHeight(int value) { SetBounds(Left(), Top(), Width(), value); }
    virtual void SetBounds(int left, int top, int width, int height);
    // Moves without asking for a size.
    void MoveTo(int left, int top);

    // The client area's top-left corner in screen coordinates.
    POINT ClientOrigin() const;

    bool Visible() const;
    void Show();
    void Hide();
    void Invalidate();

    std::string Text() const;
    void SetText(const std::string& text);

    // Window classes of our own controls, registered once.
    static void RegisterClasses(HINSTANCE instance);

    // The DPI the control is laid out for: its form's.
    virtual int Dpi() const;
    // A length designed at 96 DPI, at the control's DPI.
    int Scale(int designed) const;
    // Lays the control out again for its form's DPI: a child placed at creation goes to its
    // designed place and size scaled, and takes the font of that DPI.
    virtual void ApplyDpi();

protected:
    // Our own classes: ClassName() is one of ours, bound on WM_NCCREATE. A child's place and size
    // are given as designed, at 96 DPI, and scaled to its form's DPI.
    void CreateOwn(const wchar_t* className, DWORD style, DWORD exStyle, HWND parentOrOwner, int x, int y,
                   int width, int height, const std::string& text);
    // A system class (BUTTON, EDIT, ...), subclassed right after creation.
    void CreateSystem(const wchar_t* className, DWORD style, DWORD exStyle, TWinControl& parent, int x, int y,
                      int width, int height, const std::string& text);

    virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Notifications that a child control sends its parent, routed back to the child.
    virtual void CommandNotify(WORD /*code*/) {}
    virtual void ScrollNotify(WORD /*code*/) {}

    TWinControl* parent_ = nullptr;

    // The object bound to a window of ours; null for others.
    static TWinControl* FromHandle(HWND hwnd);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Bind(HWND hwnd);

    HWND hwnd_ = nullptr;
    WNDPROC systemProc_ = nullptr;
    bool designed_ = false;  // a child placed as designed: rescaled when the DPI changes
    RECT design_ = {0, 0, 0, 0};
};

// Wraps a call from Win32 into our code: a C++ exception goes to the error box.
template <class F>
void Guarded(F&& f);

// The shared UI font: "ＭＳ Ｐゴシック", 12 pixels at 96 DPI, Shift-JIS character set; one for
// each DPI asked for, kept for the life of the process. Without a DPI, the system's.
HFONT UiFont(int dpi);
HFONT UiFont();

}  // namespace ui

#include "ui/Application.h"

template <class F>
void ui::Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Application->HandleException(e);
    } catch (...) {
        Application->HandleException(std::runtime_error("?"));
    }
}
