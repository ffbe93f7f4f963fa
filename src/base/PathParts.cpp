/*
 * Splits a path by its text alone, without looking at the disk. FileNameStart finds the cut the
 * other functions share, so the folder part and the file name joined give the path back.
 */
#include "base/PathParts.h"

namespace base {

std::size_t FileNameStart(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, FileNameStart(path))); }

std::string FileNamePart(std::string_view path) { return std::string(path.substr(FileNameStart(path))); }

std::string NameStem(std::string_view path) {
    const std::string_view name = path.substr(FileNameStart(path));
    // Without a full stop rfind gives npos and substr keeps the whole name; ".txt" has an empty
    // stem.
    return std::string(name.substr(0, name.rfind('.')));
}

std::string ExtensionPart(std::string_view path) {
    const std::string_view name = path.substr(FileNameStart(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

}  // namespace base
