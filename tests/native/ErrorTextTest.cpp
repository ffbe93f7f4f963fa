#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/ErrorText.h"

namespace {

struct TextCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// The error box adds a full stop only when the last character sorts above '.' (0x2E):
// letters, digits, '/' and every multi-byte character do; '.', ')', ',', '-' and blanks do not.
class WithFullStopTest : public testing::TestWithParam<TextCase> {};

TEST_P(WithFullStopTest, AddsFullStopOnlyAboveTheFullStop) {
    EXPECT_EQ(base::WithFullStop(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, WithFullStopTest,
    testing::Values(
        TextCase{"AsciiLetter", "Out of memory", "Out of memory."},
        TextCase{"Japanese", "ビットマップイメージが不正です", "ビットマップイメージが不正です."},
        // A character outside the BMP: four bytes, the last one a continuation byte.
        TextCase{"Emoji", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80."},
        TextCase{"SingleLetter", "x", "x."},
        TextCase{"Digit", "Error 42", "Error 42."},
        TextCase{"DigitZero", "0", "0."},
        TextCase{"Slash", "a/b/", "a/b/."},
        TextCase{"EndsWithFullStop", "Done.", "Done."},
        TextCase{"Ellipsis", "Wait...", "Wait..."},
        TextCase{"ClosingParenthesis", "Failed (code 5)", "Failed (code 5)"},
        TextCase{"JapaneseThenParenthesis", "不正です(5)", "不正です(5)"},
        TextCase{"Comma", "a,", "a,"},
        TextCase{"Hyphen", "a-", "a-"},
        TextCase{"TrailingSpace", "a ", "a "},
        TextCase{"TrailingNewline", "a\n", "a\n"},
        TextCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

class TitleFromProgramPathTest : public testing::TestWithParam<TextCase> {};

TEST_P(TitleFromProgramPathTest, NameWithoutFolderAndExtensionInTitleCase) {
    EXPECT_EQ(base::TitleFromProgramPath(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, TitleFromProgramPathTest,
    testing::Values(
        TextCase{"FullWindowsPath", "C:\\Program Files\\Trapella\\Trapella.exe", "Trapella"},
        TextCase{"UpperCaseBareName", "TRAPELLA.EXE", "Trapella"},
        // The first character stays as it is, even in lower case.
        TextCase{"LowerCaseFirstCharacter", "c:\\x\\my.tool.exe", "my"},
        TextCase{"MixedCase", "D:\\tRAPELLA.Exe", "trapella"},
        // Only the name is cut at its first full stop, not the folder.
        TextCase{"DotInFolderNoExtension", "C:\\dir.d\\APP", "App"},
        TextCase{"UnixPath", "/x/Trapella.exe", "Trapella"},
        TextCase{"DriveRelative", "C:TRAPELLA.EXE", "Trapella"},
        TextCase{"MixedSeparators", "C:\\a.b/c.d\\TOOL.EXE", "Tool"},
        TextCase{"DigitsAndUnderscoreKept", "C:\\X\\APP_2B.EXE", "App_2b"},
        // Multi-byte names are left alone: only ASCII capitals are lowered.
        TextCase{"JapaneseName", "C:\\ツール\\トラペラ.EXE", "トラペラ"},
        TextCase{"MultiByteFirstCharacter", "C:\\X\\ÄBC.EXE", "Äbc"},
        TextCase{"TrailingSeparator", "C:\\dir\\", ""},
        TextCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
