#pragma once
#include <string>
#include <string_view>

namespace app {

// The extension of a file name, from the last full stop after its last backslash, slash or
// colon, with ASCII letters upper-cased (".BMP"); empty when there is none.
std::string UpperExtension(std::string_view fileName);

// A bitmap or start-up logo file by its name: ".BMP" or ".SYS" in any case.
bool IsLogoFile(std::string_view fileName);

// The save command writes JPEG for ".JPG" in any case and BMP for every other name.
bool IsJpegName(std::string_view fileName);

}  // namespace app
