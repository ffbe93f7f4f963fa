#include "ui/OpenPictureDialog.h"

#include "ui/Win.h"

#include <commdlg.h>

#include "ui/FileDialogs.h"

namespace ui {

std::optional<std::string> RunOpenPictureDialog(HWND owner, const std::string& filter, int filterIndex) {
    std::wstring name(32768, L'\0');
    const std::wstring wfilter = DialogFilter(filter);
    OPENFILENAMEW ofn = {sizeof(ofn)};
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = wfilter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = name.data();
    ofn.nMaxFile = static_cast<DWORD>(name.size());
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return Narrow(name.c_str());
}

}  // namespace ui
