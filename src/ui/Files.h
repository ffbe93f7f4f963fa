#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

bool FileExists(const std::string& name);
// A folder that is there, asked without the system's box for a drive with no disk in it.
bool FolderExists(const std::string& name);

// A file's size and last write time: what tells that it changed since it was read.
struct FileStamp {
    std::uint64_t Size = 0, WriteTime = 0;
    bool operator==(const FileStamp&) const = default;
};
// None when the file is not there (or is a folder).
std::optional<FileStamp> StampOf(const std::string& name);

// The whole file, opened for reading with others allowed to read but not write. Fails with
// "ファイル %s は開けません", "ストリームからの読み込みエラー" (the file shrank) or
// "メモリストリームの拡大中にメモリが足りなくなりました". With a granule, room is reserved up to the next
// multiple of it, so the caller can pad the data without a copy.
std::vector<std::uint8_t> ReadWholeFile(const std::string& name, std::size_t granule = 1);

// The same, read into the memory that room(bytes) gives for the file's length (null, or
// std::bad_alloc, for none); returns that length.
std::size_t ReadWholeFileInto(const std::string& name, const std::function<std::uint8_t*(std::size_t bytes)>& room);

// Writes data as the file's new content without ever leaving it half-written: the bytes go to
// a temporary file in the same folder, which replaces the target only when complete. Fails with
// "ファイル %s を作成できません" or "ストリームへの書き込みエラー"; the target is then as it was.
void WriteFileReplacing(const std::string& name, const std::vector<std::uint8_t>& data);

// Writes data as a new file in the same way, but never over an existing one: false, with
// nothing written, when the name is taken.
bool WriteNewFile(const std::string& name, const std::vector<std::uint8_t>& data);

// The names of the files in a folder (given with its trailing backslash), hidden ones and
// folders left out, in the order the file system gives them.
std::vector<std::string> FileNamesIn(const std::string& folder);

}  // namespace ui
