/*
 * Runs the open and save dialogs and stores the chosen path in FileName. Both methods find an
 * owner, disable the thread's other windows until they return, and then ask either the hook in
 * TheSeam or the real dialog. A cancelled dialog returns false and leaves FileName as it was.
 */
#include "ui/FileDialogs.h"

#include "ui/Win.h"

#include <commdlg.h>

#include "ui/Application.h"
#include "ui/DisabledWindows.h"
#include "ui/Files.h"
#include "ui/Form.h"
#include "ui/OpenPictureDialog.h"
#include "ui/Seam.h"

namespace ui {

// Turns the bars into the zeros the system expects: "Text|*.txt" becomes "Text", zero, "*.txt",
// zero, zero. The first zero added ends the last string, the second ends the list.
std::wstring DialogFilter(const std::string& filter) {
    std::wstring result = Wide(filter);
    for (wchar_t& c : result)
        if (c == L'|') c = L'\0';
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

namespace {

// The folder a dialog starts in: a remembered one that is gone leaves it to the system's choice.
std::string StartFolder(const std::string& folder) { return FolderExists(folder) ? folder : std::string(); }

HWND DialogOwner() {
    HWND active = GetActiveWindow();
    // Without an active window the main form owns the dialog; before there is one, the dialog has
    // no owner.
    return active ? active : (Application->MainForm ? Application->MainForm->Handle() : nullptr);
}

}  // namespace

bool TOpenDialog::Execute() {
    std::optional<std::string> chosen;
    // The dialog disables its owner itself; the program's other windows wait too.
    const HWND owner = DialogOwner();
    const DisabledWindows others(owner);
    if (TheSeam().FileDialog) {
        chosen = TheSeam().FileDialog(FileDialogRequest{false, Filter, FilterIndex, "", StartFolder(InitialDir)});
    } else {
        chosen = RunOpenPictureDialog(owner, Filter, FilterIndex, StartFolder(InitialDir), Preview);
    }
    if (!chosen) return false;
    FileName = *chosen;
    return true;
}

bool TSaveDialog::Execute() {
    std::optional<std::string> chosen;
    const HWND owner = DialogOwner();
    const DisabledWindows others(owner);
    if (TheSeam().FileDialog) {
        chosen = TheSeam().FileDialog(FileDialogRequest{true, Filter, FilterIndex, DefaultExt, StartFolder(InitialDir)});
    } else {
        // All zeros, so the dialog opens with an empty name.
        std::wstring name(32768, L'\0');
        // Named variables, because ofn keeps bare pointers into these strings until the dialog
        // returns.
        const std::wstring filter = DialogFilter(Filter), ext = Wide(DefaultExt), folder = Wide(StartFolder(InitialDir));
        OPENFILENAMEW ofn = {sizeof(ofn)};
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(FilterIndex);
        ofn.lpstrFile = name.data();
        ofn.nMaxFile = static_cast<DWORD>(name.size());
        ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
        ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
        // False covers both a cancel and a dialog that failed to open; either way chosen stays
        // empty.
        if (GetSaveFileNameW(&ofn)) {
            // c_str() makes the conversion stop at the first zero instead of taking all 32768
            // characters.
            chosen = Narrow(name.c_str());
            FilterIndex = static_cast<int>(ofn.nFilterIndex);
        }
    }
    if (!chosen) return false;
    FileName = *chosen;
    return true;
}

}  // namespace ui
