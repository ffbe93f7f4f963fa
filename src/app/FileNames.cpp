#include "app/FileNames.h"

namespace app {

std::string UpperExtension(std::string_view fileName) {
    const size_t folder = fileName.find_last_of("\\/:");
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder)) return "";
    std::string ext(fileName.substr(dot));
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
