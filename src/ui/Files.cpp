/*
 * Answers questions about files and folders by name, reads whole files into memory and writes
 * whole files through a temporary one. Both readers share one loop, which learns the length first
 * and then asks its caller for memory. Both writers share one routine and differ only in the move
 * flags, which decide whether an existing target is replaced. The queries report a failure as
 * false, nullopt or an empty list, while reading and writing throw base::Exception.
 */
#include "ui/Files.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "base/Exception.h"
#include "base/PathParts.h"
#include "ui/Win.h"

namespace ui {

namespace {

struct HandleCloser {
    // unique_ptr skips its deleter only for null, but a failed CreateFileW gives
    // INVALID_HANDLE_VALUE, hence the test.
    void operator()(HANDLE h) const {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

}  // namespace

bool FileExists(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& name) {
    if (name.empty()) return false;
    DWORD previous = 0;
    // Changes the mode of this thread only; it is put back right after the query, so later calls
    // on the thread behave as before.
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous);
    const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
    SetThreadErrorMode(previous, nullptr);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included: without the first
    // test a missing name would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<FileStamp> StampOf(const std::string& name) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(Wide(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // Joins the 32-bit halves: a high part of 1 and a low part of 0 give 4294967296 bytes.
    return FileStamp{(static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                     (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                         data.ftLastWriteTime.dwLowDateTime};
}

std::size_t ReadWholeFileInto(const std::string& name, const std::function<std::uint8_t*(std::size_t bytes)>& room) {
    FileHandle file(CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) throw base::Exception(base::WithFileName("ファイル %s は開けません", name));
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.get(), &size)) throw base::Exception("ストリームからの読み込みエラー");
    // A length of 2147483647 still passes; one byte more throws before room is called.
    if (size.QuadPart > 0x7FFFFFFF) throw base::Exception("メモリストリームの拡大中にメモリが足りなくなりました");
    const auto bytes = static_cast<size_t>(size.QuadPart);
    std::uint8_t* data = nullptr;
    try {
        data = room(bytes);
    } catch (const std::bad_alloc&) {
        data = nullptr;
    }
    // Null is accepted for an empty file, because an empty vector's data() may be null.
    if (!data && bytes > 0) throw base::Exception("メモリストリームの拡大中にメモリが足りなくなりました");
    size_t done = 0;
    while (done < bytes) {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes - done, 1u << 30));
        if (!ReadFile(file.get(), data + done, want, &got, nullptr) || got == 0)
            throw base::Exception("ストリームからの読み込みエラー");
        done += got;
    }
    return bytes;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& name, std::size_t granule) {
    std::vector<std::uint8_t> data;
    ReadWholeFileInto(name, [&](std::size_t bytes) {
        // Rounds up in whole granules: 10 bytes with a granule of 4 give 13 / 4 * 4 = 12. The
        // granule must not be 0. Reserving before the resize lets the caller grow the data to 12
        // without moving it.
        data.reserve((bytes + granule - 1) / granule * granule);
        data.resize(bytes);
        return data.data();
    });
    return data;
}

namespace {

// Writes data to a temporary file beside name, then moves it there with the given move flags.
// False when the move found name taken and was told not to replace it; the temporary file is
// gone on every path.
bool WriteComplete(const std::string& name, const std::vector<std::uint8_t>& data, DWORD moveFlags) {
    const std::wstring target = Wide(name);
    // The temporary file sits beside the target, so the final move is a rename on one volume.
    const std::string folderPart = base::FolderPart(name);
    const std::wstring folder = folderPart.empty() ? L"." : Wide(folderPart);
    wchar_t temp[MAX_PATH * 2] = {};
    // GetTempFileNameW takes a folder of at most MAX_PATH - 14 characters. With 0 as its number it
    // also creates the file, so each failure from here on has to delete it.
    if (folder.size() > MAX_PATH - 14 || !GetTempFileNameW(folder.c_str(), L"trp", 0, temp))
        throw base::Exception(base::WithFileName("ファイル %s を作成できません", name));
    bool complete = false;
    {
        // The inner block closes this handle before the move or the delete; opened without
        // sharing, the file would refuse both while it is open.
        FileHandle file(
            CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.get() == INVALID_HANDLE_VALUE) {
            DeleteFileW(temp);
            throw base::Exception(base::WithFileName("ファイル %s を作成できません", name));
        }
        size_t done = 0;
        // Starts true so that empty data skips the loop and still yields an empty file.
        complete = true;
        while (done < data.size()) {
            DWORD wrote = 0;
            const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
            if (!WriteFile(file.get(), data.data() + done, want, &wrote, nullptr) || wrote == 0) {
                complete = false;
                break;
            }
            done += wrote;
        }
        // Flushed before the rename, so the target's name doesn't come to stand for content that
        // has not reached the disk.
        if (complete && !FlushFileBuffers(file.get())) complete = false;
    }
    if (!complete) {
        DeleteFileW(temp);
        throw base::Exception("ストリームへの書き込みエラー");
    }
    if (!MoveFileExW(temp, target.c_str(), moveFlags)) {
        // Saved first, as DeleteFileW may overwrite the thread's last error.
        const DWORD error = GetLastError();
        DeleteFileW(temp);
        if (!(moveFlags & MOVEFILE_REPLACE_EXISTING) && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
            return false;
        throw base::Exception(base::WithFileName("ファイル %s を作成できません", name));
    }
    return true;
}

}  // namespace

void WriteFileReplacing(const std::string& name, const std::vector<std::uint8_t>& data) {
    // The result can be ignored: with the replace flag set, WriteComplete returns true or throws.
    WriteComplete(name, data, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

bool WriteNewFile(const std::string& name, const std::vector<std::uint8_t>& data) {
    // The move itself finds out whether the name is taken, leaving no gap between a check and the
    // write.
    return WriteComplete(name, data, MOVEFILE_WRITE_THROUGH);
}

std::vector<std::string> FileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW(Wide(folder + "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        // In a do-while, continue goes to the condition, so the search still advances.
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
        names.push_back(Narrow(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace ui
