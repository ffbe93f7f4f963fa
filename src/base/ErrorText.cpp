#include "base/ErrorText.h"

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
    const size_t slash = path.find_last_of("\\/:");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    std::string title(name);
    for (size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

}  // namespace base
