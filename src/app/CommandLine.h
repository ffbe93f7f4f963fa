#pragma once
#include <string>

namespace app {

// The first file named on a command line after the program's own name, as the shell passes
// it for "Open with", a file association or a drop onto the program's icon (quoted when it
// holds spaces); empty when there is none. Further names are ignored.
std::string FirstFileArgument(const wchar_t* commandLine);

}  // namespace app
