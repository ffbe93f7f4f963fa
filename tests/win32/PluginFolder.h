#pragma once
#include <string>

#include "TempFolder.h"
#include "ui/Win.h"

// Where the build put the test plug-ins: beside this test program's folder.
inline std::wstring TestPluginFolder() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4 - 1);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L'\\'));
    return folder + L"\\..\\plugins\\";
}

// Copies a built test plug-in into a folder, under another name if asked.
inline void CopyPlugin(const TempFolder& to, const std::string& name, const std::string& as = "") {
    const std::wstring from = TestPluginFolder() + ui::Wide(name);
    CopyFileW(from.c_str(), ui::Wide(to.Path(as.empty() ? name : as)).c_str(), FALSE);
}

// A plug-in set aside after a fault stays loaded for good; a test unloads what it left behind,
// so that its folder can be removed.
inline void UnloadLeftBehind(const std::string& path) {
    for (int i = 0; i < 8; ++i) {
        const HMODULE module = GetModuleHandleW(ui::Wide(path).c_str());
        if (!module || !FreeLibrary(module)) return;
    }
}
