#pragma once
#include <string>
#include <string_view>

namespace app {

// The folder part of a path, with its last backslash, slash or colon ("" for a bare name).
std::string FolderPart(std::string_view path);
// The file name without folder and extension ("IMG_0001" of "C:\\pics\\IMG_0001.JPG").
std::string NameStem(std::string_view path);
// The extension as written, from the last full stop after the folder part (".jpg"); "" when
// there is none.
std::string ExtensionPart(std::string_view path);
// The extension with ASCII letters upper-cased (".BMP").
std::string UpperExtension(std::string_view fileName);

// A bitmap or start-up logo file by its name: ".BMP" or ".SYS" in any case.
bool IsLogoFile(std::string_view fileName);

enum class SaveFormat { Bmp, Jpeg, Png };

// What the save command writes under a name: JPEG for ".JPG" and ".JPEG", PNG for ".PNG" (in
// any case), BMP for every other name, one without an extension included.
SaveFormat SaveFormatFor(std::string_view fileName);

}  // namespace app
