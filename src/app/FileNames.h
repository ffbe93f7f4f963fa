#pragma once
#include <string_view>

namespace app {

// A bitmap or start-up logo file by its name: ".BMP" or ".SYS" in any case.
bool IsLogoFile(std::string_view fileName);

enum class SaveFormat { Bmp, Jpeg, Png };

// What the save command writes under a name: JPEG for ".JPG" and ".JPEG", PNG for ".PNG" (in
// any case), BMP for every other name, one without an extension included.
SaveFormat SaveFormatFor(std::string_view fileName);

}  // namespace app
