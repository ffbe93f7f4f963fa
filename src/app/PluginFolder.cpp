/*
 * Finds folders that may hold plug-ins, one from the registry and one from the program's own path,
 * and names the bundled plug-ins. Paths are handled as wide text and narrowed on return. A folder
 * that is found ends in a backslash, so a file name can be appended directly; an empty string
 * stands for none.
 */
#include "app/PluginFolder.h"

#include <iterator>

#include "ui/Win.h"

namespace app {

std::string RegisteredPluginFolder() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Quenlock\\Susie\\Plug-in", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return "";
    DWORD type = 0, bytes = 0;
    std::wstring value;
    if (RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes > 0) {
        // The size is in bytes and a stored string may lack its closing zero, so there is room for
        // one more character: 10 bytes give 6 characters.
        value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        // A value that has grown since the first query no longer fits, fails here and counts as
        // empty.
        if (RegQueryValueExW(key, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &bytes) !=
            ERROR_SUCCESS)
            value.clear();
    }
    RegCloseKey(key);
    value.resize(wcsnlen(value.c_str(), value.size()));  // the text ends at its first zero
    std::string folder = ui::Narrow(value);
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

std::string ProgramFolder() {
    wchar_t program[MAX_PATH * 4] = {};
    std::wstring folder(program, GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)) - 1));
    folder.resize(folder.find_last_of(L'\\') + 1);
    return ui::Narrow(folder);
}

std::vector<std::string> BundledPlugIns() {
    return {"trpng.sph", "trjpeg.sph", "trgif.sph", "trwebp.sph", "travif.sph", "trheif.sph"};
}

std::string ProgramFolderUnlessCurrent() {
    wchar_t program[MAX_PATH * 4] = {}, current[MAX_PATH * 4] = {};
    const DWORD length = GetModuleFileNameW(nullptr, program, static_cast<DWORD>(std::size(program)) - 1);
    std::wstring folder(program, length);
    folder.resize(folder.find_last_of(L'\\') + 1);  // npos + 1: no folder at all
    const DWORD currentLength = GetCurrentDirectoryW(static_cast<DWORD>(std::size(current)) - 1, current);
    // A result as large as the buffer is the size needed, not a length: the current folder then
    // counts as unknown and the program's folder is returned.
    std::wstring here(current, currentLength < std::size(current) ? currentLength : 0);
    if (!here.empty() && here.back() != L'\\') here += L'\\';
    if (folder.empty() || CompareStringOrdinal(folder.c_str(), static_cast<int>(folder.size()), here.c_str(),
                                               static_cast<int>(here.size()), TRUE) == CSTR_EQUAL)
        return "";
    return ui::Narrow(folder);
}

}  // namespace app
