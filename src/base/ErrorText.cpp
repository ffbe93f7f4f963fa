#include "base/ErrorText.h"

#include "base/AsciiCase.h"
#include "base/PathParts.h"

namespace base {

std::string WithFullStop(std::string_view message) {
    std::string out(message);
    if (message.empty()) return out;
    // A multi-byte UTF-8 character always sorts above '.', so only its last byte matters here.
    const unsigned char last = static_cast<unsigned char>(message.back());
    if (last > '.') out.push_back('.');
    return out;
}

std::string TitleFromProgramPath(std::string_view path) {
    const std::string name = FileNamePart(path);
    std::string title = name.substr(0, name.find('.'));
    for (size_t i = 1; i < title.size(); ++i) title[i] = AsciiLower(title[i]);
    return title;
}

}  // namespace base
