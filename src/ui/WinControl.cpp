/*
 * Ties Win32 windows to C++ objects by storing the object's pointer as a window property. Both
 * ways of creating a window set hwnd_ through Bind; from then on StaticWndProc finds the object by
 * that property and passes messages to the virtual WndProc, which leaves what it does not handle
 * to DefaultProc. Command and scroll messages that reach a parent are handed back to the child
 * they came from. Scaling asks up the parent chain for the DPI, so parent_ must be set before a
 * child is laid out.
 */
#include "ui/WinControl.h"

#include <map>
#include <vector>

#include "ui/Dpi.h"

namespace ui {

namespace {

const wchar_t* const BindingProperty = L"Trapella.Control";

HFONT MakeUiFont(int dpi) {
    LOGFONTW font = {};
    // A negative height asks for the character height; a positive one would mean the cell,
    // internal leading included.
    font.lfHeight = -Scaled(12, dpi);
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    wcscpy_s(font.lfFaceName, L"ＭＳ Ｐゴシック");
    return CreateFontIndirectW(&font);
}

}  // namespace

HFONT UiFont(int dpi) {
    static std::map<int, HFONT> fonts;
    // A new DPI enters the map as a null handle, so a creation that failed is tried again at the
    // next call. Windows share these fonts and must not delete them.
    HFONT& font = fonts[dpi];
    if (!font) font = MakeUiFont(dpi);
    return font;
}

HFONT UiFont() { return UiFont(SystemDpi()); }

int TWinControl::Dpi() const { return parent_ ? parent_->Dpi() : DpiOfWindow(hwnd_); }

int TWinControl::Scale(int designed) const { return Scaled(designed, Dpi()); }

void TWinControl::ApplyDpi() {
    // Scaled from the design each time, so rounding does not add up over DPI changes, but a later
    // SetBounds or MoveTo is not kept. In design_, right and bottom hold width and height: {8, 24,
    // 497, 25} ends at 505, not 497.
    if (designed_)
        SetBounds(Scale(design_.left), Scale(design_.top), Scale(design_.right), Scale(design_.bottom));
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), TRUE);
}

void TWinControl::RegisterClasses(HINSTANCE instance) {
    for (const wchar_t* name : {L"TrapellaForm", L"TrapellaControl"}) {
        WNDCLASSEXW wc = {sizeof(wc)};
        // Already registered: skipped, so a repeated call does no harm.
        if (GetClassInfoExW(instance, name, &wc)) continue;
        wc.style = name == std::wstring_view(L"TrapellaForm") ? 0 : CS_DBLCLKS;
        wc.lpfnWndProc = StaticWndProc;
        wc.hInstance = instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Windows takes a system colour as a brush only with 1 added, so that colour 0 differs
        // from no brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = name;
        if (name == std::wstring_view(L"TrapellaForm")) {
            wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
            // The caption takes the icon's own small image rather than the large one shrunk.
            wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
            if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        }
        RegisterClassExW(&wc);
    }
}

TWinControl::~TWinControl() {
    // Null once WM_NCDESTROY has come, for instance when the parent's window took this one with
    // it, so nothing is destroyed twice. Messages sent from here no longer reach a derived class's
    // overrides.
    if (hwnd_) DestroyWindow(hwnd_);
}

// A child's parent_ must be set by the caller beforehand; without it the position and size are
// used unscaled. Unlike CreateSystem, this adds no WS_CHILD to the style.
void TWinControl::CreateOwn(const wchar_t* className, DWORD style, DWORD exStyle, HWND parentOrOwner, int x,
                            int y, int width, int height, const std::string& text) {
    if (parent_) {  // a child: placed as designed, at its form's DPI
        designed_ = true;
        design_ = RECT{x, y, width, height};
        x = Scale(x), y = Scale(y), width = Scale(width), height = Scale(height);
    }
    // The last argument reaches StaticWndProc in WM_NCCREATE, where Bind sets hwnd_. The returned
    // handle is therefore not needed, and a null hwnd_ below means failure.
    CreateWindowExW(exStyle, className, Wide(text).c_str(), style, x, y, width, height, parentOrOwner, nullptr,
                    Application->Instance, this);
    if (!hwnd_) throw std::runtime_error("CreateWindowEx failed");
    SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
}

void TWinControl::CreateSystem(const wchar_t* className, DWORD style, DWORD exStyle, TWinControl& parent, int x,
                               int y, int width, int height, const std::string& text) {
    // Set before creation because Scale asks the parent for the DPI while this control has no
    // window yet.
    parent_ = &parent;
    designed_ = true;
    design_ = RECT{x, y, width, height};
    HWND hwnd = CreateWindowExW(exStyle, className, Wide(text).c_str(), style | WS_CHILD, Scale(x), Scale(y),
                                Scale(width), Scale(height), parent.Handle(), nullptr, Application->Instance, nullptr);
    if (!hwnd) throw std::runtime_error("CreateWindowEx failed");
    // Bound before the procedure is replaced, since StaticWndProc finds the object only by the
    // property. WM_NCCREATE and WM_CREATE have gone to the system's procedure by now, so WndProc
    // does not see them.
    Bind(hwnd);
    systemProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWinControl::StaticWndProc)));
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(UiFont(Dpi())), FALSE);
}

void TWinControl::Bind(HWND hwnd) {
    hwnd_ = hwnd;
    SetPropW(hwnd, BindingProperty, this);
}

TWinControl* TWinControl::FromHandle(HWND hwnd) {
    return static_cast<TWinControl*>(GetPropW(hwnd, BindingProperty));
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    TWinControl* self = FromHandle(hwnd);
    // A message that comes before WM_NCCREATE, as WM_GETMINMAXINFO can, finds no object yet and
    // gets the default answer below.
    if (!self && message == WM_NCCREATE) {
        self = static_cast<TWinControl*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (self) self->Bind(hwnd);
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The last message of a window. DefaultProc still needs hwnd_, so it runs before the
        // binding is undone; WndProc is not called for it.
        const LRESULT result = self->DefaultProc(message, wParam, lParam);
        RemovePropW(hwnd, BindingProperty);
        self->hwnd_ = nullptr;
        return result;
    }
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] {
        result = self->WndProc(message, wParam, lParam);
        handled = true;
    });
    // A handler that failed still owes Windows an answer; for WM_PAINT its scope has
    // validated the window already.
    return handled ? result : DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT TWinControl::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The value SetWindowLongPtrW returned may be a handle rather than a function's address, so it
    // has to go through CallWindowProcW.
    if (systemProc_) return CallWindowProcW(systemProc_, hwnd_, message, wParam, lParam);
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Zero for menus and accelerators; for a control it is the control's window.
        if (lParam) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
                child->CommandNotify(HIWORD(wParam));
                return 0;
            }
        }
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Zero when the window's own scroll bar sent it rather than a control.
        if (lParam) {
            if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(lParam))) {
                child->ScrollNotify(LOWORD(wParam));
                return 0;
            }
        }
        break;
    }
    return DefaultProc(message, wParam, lParam);
}

static RECT BoundsInParent(HWND hwnd) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // GetParent gives a top-level window's owner, which must not serve as the origin, hence the
    // test for WS_CHILD.
    HWND parent = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
    if (parent) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int TWinControl::Left() const { return hwnd_ ? BoundsInParent(hwnd_).left : 0; }
int TWinControl::Top() const { return hwnd_ ? BoundsInParent(hwnd_).top : 0; }
int TWinControl::Width() const {
    const RECT r = BoundsInParent(hwnd_);
    return r.right - r.left;
}
int TWinControl::Height() const {
    const RECT r = BoundsInParent(hwnd_);
    return r.bottom - r.top;
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
    SetWindowPos(hwnd_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWinControl::MoveTo(int left, int top) {
    // Goes directly to the window, so an override of SetBounds does not run.
    SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT TWinControl::ClientOrigin() const {
    POINT p = {0, 0};
    ClientToScreen(hwnd_, &p);
    return p;
}

// False also for a shown child while one of its ancestors is hidden.
bool TWinControl::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }
void TWinControl::Show() { ShowWindow(hwnd_, SW_SHOW); }
void TWinControl::Hide() { ShowWindow(hwnd_, SW_HIDE); }
void TWinControl::Invalidate() { InvalidateRect(hwnd_, nullptr, TRUE); }

std::string TWinControl::Text() const {
    const int length = GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    // The buffer has room for the terminating null, and the reported length may exceed the real
    // one; cutting to the count copied drops both. "abc" takes 4 characters and keeps 3.
    text.resize(GetWindowTextW(hwnd_, text.data(), length + 1));
    return Narrow(text);
}

void TWinControl::SetText(const std::string& text) { SetWindowTextW(hwnd_, Wide(text).c_str()); }

}  // namespace ui
