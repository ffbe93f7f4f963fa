#pragma once
#include <string>
#include <string_view>

namespace base {

// The error box's text: the message with a full stop appended when its last character
// sorts above the full stop (every Japanese message gets one; "...)" or "..." do not).
std::string WithFullStop(std::string_view messageUtf8);

// The application's title from its program file's path: the name without its folder, cut at
// its first full stop, first character as it is and the rest in lower case ("TRAPELLA.EXE"
// gives "Trapella").
std::string TitleFromProgramPath(std::string_view pathUtf8);

}  // namespace base
