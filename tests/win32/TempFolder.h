/*
 * Gives a test a directory of its own for as long as the object lives: the constructor makes it,
 * the methods take bare file names inside it, and the destructor empties and removes it.
 */
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ui/Files.h"
#include "ui/Win.h"

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // CreateDirectoryW fails on a name already taken, so counting up ends at a folder this
        // object made itself and may delete.
        for (unsigned n = GetTickCount();; ++n) {
            path_ = std::wstring(base) + L"trapella-test-" + std::to_wstring(n);
            if (CreateDirectoryW(path_.c_str(), nullptr)) break;
        }
    }
    ~TempFolder() {
        WIN32_FIND_DATAW found;
        HANDLE find = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            // The files go first because RemoveDirectoryW takes only an empty directory. The "."
            // and ".." entries are listed too, but DeleteFileW just fails on them.
            do {
                DeleteFileW((path_ + L"\\" + found.cFileName).c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(path_.c_str());
    }
    std::string Path(const std::string& name) const { return ui::Narrow(path_) + "\\" + name; }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string full = Path(name);
        HANDLE file = CreateFileW(ui::Wide(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD wrote = 0;
        // Empty input skips the write and leaves a file of zero bytes.
        if (!bytes.empty()) WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
        CloseHandle(file);
        return full;
    }
    std::vector<std::uint8_t> Read(const std::string& name) const { return ui::ReadWholeFile(Path(name)); }
    bool Exists(const std::string& name) const { return ui::FileExists(Path(name)); }

private:
    std::wstring path_;
};
