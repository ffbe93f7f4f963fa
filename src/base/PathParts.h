#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace base {

// The parts of a Windows path. The file name starts after the last backslash, slash or colon
// (the drive's "C:"); an extension is the last full stop of the file name and what follows.

// Where the file name starts in path (0 for a bare name).
std::size_t FileNameStart(std::string_view path);
// The folder part with its last separator ("C:\\pics\\"; "" for a bare name).
std::string FolderPart(std::string_view path);
// The file name with its extension ("IMG_0001.JPG").
std::string FileNamePart(std::string_view path);
// The file name without its extension ("IMG_0001").
std::string NameStem(std::string_view path);
// The extension as written, with its full stop (".JPG"); "" when the file name has none.
std::string ExtensionPart(std::string_view path);

}  // namespace base
