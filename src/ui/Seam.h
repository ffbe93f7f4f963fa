#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace ui {

class TPopupMenu;
class TForm;
struct FileDialogRequest;

struct MessageBoxRequest {
    std::string Text, Title;
    unsigned Flags = 0;
};

struct ShellRequest {
    std::string File, Parameters, Verb, Directory;
    int ShowCommand = 0;
};

// Every modal or outside-world call of the program passes here. Empty members mean the real
// Win32 call; tests set them to answer without a user, a browser or a blocking menu, and to hold
// keys and move the clock without waiting.
struct Seam {
    std::function<int(const MessageBoxRequest&)> MessageBox;
    std::function<std::intptr_t(const ShellRequest&)> ShellExecute;  // process handle or 0
    std::function<int(TPopupMenu&, int x, int y)> Popup;              // chosen item index or -1
    std::function<std::optional<std::string>(const FileDialogRequest&)> FileDialog;  // name or cancel
    std::function<void(TForm&)> ShowModal;  // plays the user until the form closes itself
    std::function<void()> Beep;             // the system's default sound
    std::function<bool()> ShiftDown;        // the Shift key's state now
    std::function<std::uint64_t()> TickCount;  // milliseconds since the system started
};

Seam& TheSeam();

}  // namespace ui
