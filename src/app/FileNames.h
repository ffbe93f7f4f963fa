#pragma once
#include <string_view>

namespace app {

// A bitmap or start-up logo file by its name: ".BMP" or ".SYS" in any case.
bool IsLogoFile(std::string_view fileName);

}  // namespace app
