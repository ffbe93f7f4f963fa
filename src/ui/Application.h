#pragma once
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/Win.h"

namespace ui {

class TForm;

// The program's message loop, its forms and its default error box.
class TApplication {
public:
    // Registers the window classes, takes the display's pixel format for new bitmaps and the
    // title from the program file's name.
    void Initialize();

    // Creates a form (with what its constructor takes) and stores it in the caller's global; the
    // first form is the main form.
    template <class T, class... Args>
    void CreateForm(T*& reference, Args&&... args) {
        auto form = std::make_unique<T>(std::forward<Args>(args)...);
        reference = form.get();
        if (!MainForm) MainForm = form.get();
        forms_.push_back(std::move(form));
    }
    // Destroys every form, last created first (tests make the program's forms anew).
    void DestroyForms();

    // Shows the main form and runs the message loop until the main form closes.
    void Run();
    // Handles every message waiting in the queue, then returns.
    void ProcessMessages();
    // Ends the message loop.
    void Terminate();
    // Puts the visible stay-on-top forms back above the others (some window managers, Wine's
    // own among them, raise an activated window above them).
    void KeepStayOnTopFormsOnTop();

    // The error box: error icon, OK button, the application's title and the message with
    // its full stop.
    void HandleException(const std::exception& error);

    std::string Title;
    TForm* MainForm = nullptr;
    HINSTANCE Instance = nullptr;

private:
    bool DispatchDialogMessage(MSG& msg);
    std::vector<std::unique_ptr<TForm>> forms_;
};

extern TApplication* Application;

// Shows a message box through the seam.
int ShowMessageBox(const std::string& text, const std::string& title, unsigned flags);
// The system's default beep.
void Beep();

}  // namespace ui
