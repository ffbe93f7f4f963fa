/*
 * Opens a file once, keeps its handle and the size measured then, and serves reads at any offset,
 * throwing base::Exception on failure.
 */
#include "ui/FileSource.h"

#include <algorithm>

#include "base/Exception.h"

namespace ui {

namespace {

const char* const ReadError = "ストリームからの読み込みエラー";

}  // namespace

FileSource::FileSource(const std::string& name) {
    HANDLE file = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw base::Exception(base::WithFileName("ファイル %s は開けません", name));
    // Owned only after the check above, since Closer would close INVALID_HANDLE_VALUE too; from
    // here a throw closes the file.
    file_.reset(file);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size)) throw base::Exception(ReadError);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

void FileSource::Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) {
    while (count > 0) {
        // The offset goes with each read, so reads need no seek of their own.
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        // ReadFile counts in 32 bits, so a request goes in pieces of at most 1 GiB.
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 30));
        DWORD got = 0;
        // Zero bytes means the end came early; without this test the loop would never finish.
        if (!ReadFile(file_.get(), dest, want, &got, &at) || got == 0) throw base::Exception(ReadError);
        dest += got;
        offset += got;
        count -= got;
    }
}

}  // namespace ui
