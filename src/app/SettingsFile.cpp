#include "app/SettingsFile.h"

#include "ui/Win.h"

#include <shlobj.h>

#include "ui/Files.h"

namespace app {

namespace {

constexpr wchar_t FileName[] = L"Trapella.ini";
// Settings are a few hundred bytes: anything far larger is not ours to read.
constexpr std::uint64_t LargestFile = 1 << 20;

}  // namespace

std::string SettingsPath() {
    std::wstring program(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
    program.resize(length < program.size() ? length : 0);
    if (const std::size_t slash = program.find_last_of(L'\\'); slash != std::wstring::npos) {
        const std::wstring beside = program.substr(0, slash + 1) + FileName;
        const DWORD attributes = GetFileAttributesW(beside.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ui::Narrow(beside);
    }
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) || !appData[0]) return "";
    return ui::Narrow(std::wstring(appData) + L"\\Trapella\\" + FileName);
}

std::optional<SettingsText> ReadSettingsFile(const std::string& path, bool* unreadable) {
    if (unreadable) *unreadable = false;
    if (path.empty()) return std::nullopt;
    const std::optional<ui::FileStamp> stamp = ui::StampOf(path);
    if (!stamp) return std::nullopt;
    if (stamp->Size > LargestFile) return SettingsText{};
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            const std::vector<std::uint8_t> bytes = ui::ReadWholeFile(path);
            return SettingsText::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (...) {
            Sleep(100);  // a synchronising tool, or another Trapella writing it
        }
    }
    if (unreadable) *unreadable = true;
    return std::nullopt;
}

bool WriteSettingsFile(const std::string& path, const SettingsText& text) {
    if (path.empty()) return false;
    const std::wstring wide = ui::Wide(path);
    // A read-only file is the user's way to keep settings as they are (Windows would refuse the
    // replacement; Wine would not).
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const std::wstring folder = wide.substr(0, wide.find_last_of(L'\\'));
    // One level: the application data folder itself is the system's.
    if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CreateDirectoryW(folder.c_str(), nullptr))
        return false;
    const std::string bytes = text.Bytes();
    try {
        ui::WriteFileReplacing(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace app
