/*
 * Checks that changing case and comparing without case affect only the letters A to Z and a to z,
 * leaving punctuation and the bytes of UTF-8 text as they are.
 */
#include <gtest/gtest.h>

#include "base/AsciiCase.h"

TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(base::AsciiUpper("abc.Jpg_09[]@`{~"), "ABC.JPG_09[]@`{~");
    EXPECT_EQ(base::AsciiLower("ABC.jPG_09[]@`{~"), "abc.jpg_09[]@`{~");
    EXPECT_EQ(base::AsciiUpper("ｐｎｇ切り出し"), "ｐｎｇ切り出し");  // UTF-8 stays whole
    EXPECT_EQ(base::AsciiLower("\xC3\x80\xFF"), "\xC3\x80\xFF");
    EXPECT_EQ(base::AsciiUpper(""), "");
    EXPECT_EQ(base::AsciiUpper('z'), 'Z');
    // '{' comes right after 'z', so a range one too long would show here.
    EXPECT_EQ(base::AsciiUpper('{'), '{');
    EXPECT_EQ(base::AsciiLower('A'), 'a');
    EXPECT_EQ(base::AsciiLower('@'), '@');
}

// "@" and "`" differ only in bit 0x20, just as "A" and "a" do, so ignoring that bit alone would
// fail.
TEST(AsciiCase, EqualityIgnoresTheCaseOfAsciiLettersAlone) {
    const struct {
        const char* A;
        const char* B;
        bool Equal;
    } cases[] = {
        {".bmp", ".BMP", true},   {".JpEg", ".jPeG", true}, {".bmp", ".bmp", true}, {"", "", true},
        {".bmp", ".bm", false},   {".bmp", ".BMPX", false}, {"@", "`", false},      {"[", "{", false},
        {"ｐ", "Ｐ", false},      {"a.spi", "A.SPI", true}, {".sys", ".bmp", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base::EqualsIgnoringAsciiCase(c.A, c.B), c.Equal) << c.A << " " << c.B;
        EXPECT_EQ(base::EqualsIgnoringAsciiCase(c.B, c.A), c.Equal) << c.B << " " << c.A;
    }
}
