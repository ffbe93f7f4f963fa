/*
 * Converts between UTF-8 strings and the UTF-16 wide strings Win32 takes, copying unit by unit.
 */
#include "ui/Win.h"

#include "base/Utf.h"

namespace ui {

std::wstring Wide(std::string_view utf8) {
    const std::u16string w = base::Utf8ToUtf16(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string Narrow(std::wstring_view text) {
    return base::Utf16ToUtf8(std::u16string(text.begin(), text.end()));
}

}  // namespace ui
