#include "app/PluginFolder.h"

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
        value.assign(bytes / sizeof(wchar_t) + 1, L'\0');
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

}  // namespace app
