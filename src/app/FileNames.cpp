/*
 * Judges a file by the extension in its name alone; the file itself is never opened here.
 */
#include "app/FileNames.h"

#include <string>

#include "base/AsciiCase.h"
#include "base/PathParts.h"

namespace app {

bool IsLogoFile(std::string_view fileName) {
    const std::string ext = base::ExtensionPart(fileName);
    return base::EqualsIgnoringAsciiCase(ext, ".SYS") || base::EqualsIgnoringAsciiCase(ext, ".BMP");
}

}  // namespace app
