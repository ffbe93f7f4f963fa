#pragma once
#include <string>
#include <string_view>

namespace base {

// Case rules for the ASCII letters alone, byte by byte: only the bytes 'a'..'z' and 'A'..'Z'
// change, so UTF-8 sequences stay whole; file names and plug-in patterns compare so.

constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string AsciiUpper(std::string_view text);
std::string AsciiLower(std::string_view text);

// The same text but for the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace base
