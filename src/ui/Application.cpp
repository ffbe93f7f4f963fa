/*
 * Starts the user interface, pumps the thread's messages and reports errors. Initialize registers
 * the window classes, so it has to come before the first form is created. Run blocks until a quit
 * message, while ProcessMessages empties the queue and comes back; both offer messages to
 * DispatchDialogMessage first, which searches the same form list that DestroyForms empties.
 * Message boxes and beeps go to a hook in TheSeam when one is set, and to the system otherwise.
 */
#include "ui/Application.h"

#include "base/ErrorText.h"
#include "base/Exception.h"
#include "graphics/Bitmap.h"
#include "ui/Display.h"
#include "ui/Form.h"
#include "ui/Seam.h"
#include "ui/WinControl.h"

namespace ui {

namespace {
TApplication TheApplication;
}

TApplication* Application = &TheApplication;

Seam& TheSeam() {
    static Seam seam;
    return seam;
}

int ShowMessageBox(const std::string& text, const std::string& title, unsigned flags) {
    if (TheSeam().MessageBox) return TheSeam().MessageBox(MessageBoxRequest{text, title, flags});
    HWND owner = GetActiveWindow();
    return MessageBoxW(owner, Wide(text).c_str(), Wide(title).c_str(), flags);
}

void Beep() {
    if (TheSeam().Beep) return TheSeam().Beep();
    MessageBeep(MB_OK);
}

void TApplication::Initialize() {
    Instance = GetModuleHandleW(nullptr);
    wchar_t path[MAX_PATH * 4] = {};
    // One less than the buffer holds, so the zero fill still ends a path that is cut short.
    GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)) - 1);
    Title = base::TitleFromProgramPath(Narrow(path));
    graphics::TBitmap::DefaultPixelFormat = DisplayPixelFormat();
    if (graphics::BitsPerPixel(graphics::TBitmap::DefaultPixelFormat) <= 8)
        graphics::TBitmap::DefaultPalette = HalftonePalette();
    TWinControl::RegisterClasses(Instance);
}

void TApplication::DestroyForms() {
    // Cleared first, so that code run by a form's destructor can't reach a dying form through
    // MainForm.
    MainForm = nullptr;
    while (!forms_.empty()) forms_.pop_back();
    ProcessMessages();
}

void TApplication::Run() {
    if (MainForm) MainForm->Show();
    MSG msg;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (DispatchDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // leave it for the real loop
            return;
        }
        if (DispatchDialogMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

bool TApplication::DispatchDialogMessage(MSG& msg) {
    if (msg.message == WM_KEYDOWN) {
        // A key message names the focused control, so its root window tells which form's shortcuts
        // apply.
        const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
        for (auto& form : forms_) {
            if (form->Handle() != root) continue;
            bool handled = false;
            Guarded([&] { handled = form->ShortCut(static_cast<UINT>(msg.wParam)); });
            if (handled) return true;
        }
    }
    // Tab and arrow navigation between controls of the forms that have them.
    for (auto& form : forms_) {
        // IsChild is false for the form's own window, so only messages to controls inside it count
        // as navigation.
        if (form->DialogKeys && form->Handle() && IsChild(form->Handle(), msg.hwnd))
            return IsDialogMessageW(form->Handle(), &msg) != FALSE;
    }
    return false;
}

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::KeepStayOnTopFormsOnTop() {
    for (auto& form : forms_) {
        if (!form->Visible() || !(GetWindowLongPtrW(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST)) continue;
        // Out of the top band and back: a real change of order, which the window system follows.
        const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
        SetWindowPos(form->Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, flags);
        SetWindowPos(form->Handle(), HWND_TOPMOST, 0, 0, 0, 0, flags);
    }
}

void TApplication::HandleException(const std::exception& error) {
    // The text is copied into a string at once, because the temporary exception that owns it dies
    // with this statement.
    std::string text = dynamic_cast<const std::bad_alloc*>(&error) ? base::OutOfResources().what() : error.what();
    ShowMessageBox(base::WithFullStop(text), Title, MB_OK | MB_ICONERROR);
}

}  // namespace ui
