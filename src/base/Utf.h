#pragma once
#include <string>
#include <string_view>

namespace base {

// Portable UTF-8 <-> UTF-16 conversion for the Win32 "W" calls. Malformed input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace base
