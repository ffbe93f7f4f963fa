/*
 * Tables of inputs and exact results for lenient integer parsing and for rounding to 32 bits,
 * including what happens at the limits.
 */
#include <gtest/gtest.h>

#include "base/Numbers.h"

TEST(StrToIntLenient, ReadsTheWayTheSizeDialogNeeds) {
    const struct {
        const char* Text;
        // Decimal reading stops before the digit that would pass 2147483648, so 2147483649 loses
        // its last digit and gives 214748364. 2147483648 itself is taken and wraps to the lowest
        // value.
        std::int32_t Value;
    } cases[] = {
        {"42", 42},
        {"-5", -5},
        {"12a", 12},
        {"-12a", 12},  // not wholly a number: the digits without their sign
        {"42 ", 42},
        {"  42", 42},
        {"\t42", 0},  // tabs are not skipped
        {"+7", 7},
        {"$1F", 31},
        {"x1f", 31},
        {"X10", 16},
        {"0x1F", 31},
        {"0X7fffffff", 2147483647},
        {"-$10", 0},
        {"012", 12},
        {"99999999999", 999999999},
        {"2147483647", 2147483647},
        {"2147483648", -2147483648},
        {"2147483649", 214748364},
        {"-2147483648", -2147483648},
        {"$FFFFFFFF", -1},
        {"$100000000", 0x10000000},  // a ninth digit is not taken
        {"", 0},
        {"+", 0},
        {"-", 0},
        {"0x", 0},
        {"$", 0},
        {"abc", 0},
        {"12abc", 12},
    };
    for (const auto& c : cases) EXPECT_EQ(base::StrToIntLenient(c.Text), c.Value) << '"' << c.Text << '"';
}

// Halves are exact in binary, so these are true ties; 2.4999 and 2.5001 show that other values go
// to the nearest integer. 1e12 is held at the largest 32-bit value.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        double Value;
        std::int32_t Rounded;
    } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {7.5, 8}, {4.5, 4}, {150.5, 150}, {100.5, 100},
                 {2.4999, 2}, {2.5001, 3}, {-0.5, 0}, {-1.5, -2}, {-2.6, -3}, {1e12, 2147483647}};
    for (const auto& c : cases) EXPECT_EQ(base::RoundHalfEven(c.Value), c.Rounded) << c.Value;
}
