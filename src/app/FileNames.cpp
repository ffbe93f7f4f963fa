#include "app/FileNames.h"

namespace app {

namespace {

// Where the file name starts: after the last backslash, slash or colon.
std::size_t NameStart(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string FolderPart(std::string_view path) { return std::string(path.substr(0, NameStart(path))); }

std::string NameStem(std::string_view path) {
    const std::string_view name = path.substr(NameStart(path));
    return std::string(name.substr(0, name.rfind('.')));
}

std::string ExtensionPart(std::string_view path) {
    const std::string_view name = path.substr(NameStart(path));
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string UpperExtension(std::string_view fileName) {
    std::string ext = ExtensionPart(fileName);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext;
}

bool IsLogoFile(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    return ext == ".SYS" || ext == ".BMP";
}

SaveFormat SaveFormatFor(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext == ".JPG" || ext == ".JPEG") return SaveFormat::Jpeg;
    if (ext == ".PNG") return SaveFormat::Png;
    return SaveFormat::Bmp;
}

}  // namespace app
