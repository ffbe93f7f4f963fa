/*
 * Turns doubles and text into 32-bit integers, giving a result for every input. RoundHalfEven
 * clamps what doesn't fit; StrToIntLenient picks the base from the prefix, gathers digits in an
 * unsigned value and applies the sign last.
 */
#include "base/Numbers.h"

#include <cmath>
#include <limits>

namespace base {

std::int32_t RoundHalfEven(double value) {
    double whole = std::floor(value);
    const double fraction = value - whole;
    // floor keeps the fraction at 0 or above for negatives too: -2.5 gives whole -3 and fraction
    // 0.5, and as -3 is odd it moves up to -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    // Written as a negated comparison so that NaN is caught here as well and gives the minimum;
    // casting NaN or a value out of range would be undefined.
    if (!(whole >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (!(whole <= std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(whole);
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::int32_t StrToIntLenient(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    bool hex = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    std::uint32_t value = 0;
    bool anyDigit = false;
    if (hex) {
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            // Tested before the multiplication: above 0x0FFFFFFF one more digit would push bits
            // out of the 32. Leading zeros leave value at 0 and so don't use up digits.
            if (d < 0 || value > 0x0FFFFFFFu) break;
            value = value * 16 + static_cast<std::uint32_t>(d);
            anyDigit = true;
        }
    } else {
        // A digit that would pass 2147483647 ends the reading; only a text that ends with
        // 2147483648 takes it, wrapping to the negative limit (so "-2147483648" reads exactly).
        for (; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') break;
            const std::uint64_t next = std::uint64_t{value} * 10 + static_cast<std::uint32_t>(text[i] - '0');
            if (next > 2147483648u) break;
            if (next == 2147483648u && i + 1 < text.size()) break;
            value = static_cast<std::uint32_t>(next);
            anyDigit = true;
        }
    }
    const bool whole = anyDigit && i == text.size();
    const auto result = static_cast<std::int32_t>(value);  // 0x80000000 and hex above 7FFFFFFF wrap
    // Subtracted as unsigned, since negating the minimum as a signed number would overflow. "-12x"
    // isn't wholly a number and gives 12.
    if (whole && negative) return static_cast<std::int32_t>(0u - value);
    return result;
}

}  // namespace base
