#pragma once
#include <string>
#include <string_view>

namespace app {

// The extension of a file name, from the last full stop after its last backslash, slash or
// colon, with ASCII letters upper-cased (".BMP"); empty when there is none.
std::string UpperExtension(std::string_view fileName);

// A bitmap or start-up logo file by its name: ".BMP" or ".SYS" in any case.
bool IsLogoFile(std::string_view fileName);

enum class SaveFormat { Bmp, Jpeg, Png };

// What the save command writes under a name: JPEG for ".JPG" and ".JPEG", PNG for ".PNG" (in
// any case), BMP for every other name, one without an extension included.
SaveFormat SaveFormatFor(std::string_view fileName);

}  // namespace app
