#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
std::int32_t RoundHalfEven(double value);

// Reads a 32-bit integer leniently; never fails. Leading spaces (not tabs) are skipped; then an
// optional sign with decimal digits, or, unsigned, a hexadecimal number after "$", "x", "X",
// "0x" or "0X" (at most eight significant digits, never negated: "$FFFFFFFF" is -1). Reading
// stops at the first character that doesn't belong. A text that is wholly a number gives its
// value; otherwise the digits read so far without their sign (no digits: 0). A decimal value
// that would pass 2147483647 stops before the digit that would ("99999999999" gives
// 999999999); "2147483648" gives -2147483648 and "-2147483648" is read exactly.
std::int32_t StrToIntLenient(std::string_view text);

// Plain decimal text.
inline std::string IntToStr(std::int32_t value) { return std::to_string(value); }

}  // namespace base
