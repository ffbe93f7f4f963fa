#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "base/Utf.h"

namespace {

using base::Utf16ToUtf8;
using base::Utf8ToUtf16;

// Well-formed text in both encodings: each direction must give the other exactly.
struct PairCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class UtfRoundTripTest : public testing::TestWithParam<PairCase> {};

TEST_P(UtfRoundTripTest, EncodesBothWays) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UtfRoundTripTest,
    testing::Values(
        PairCase{"Empty", "", u""},
        PairCase{"Ascii", "Trapella 1.0", u"Trapella 1.0"},
        PairCase{"EmbeddedNul", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        PairCase{"TwoByte", "\xC3\x84\xC3\xB6", u"\u00C4\u00F6"},
        PairCase{"Japanese", "切り出しウィンドウ", u"切り出しウィンドウ"},
        // U+1F600 needs a surrogate pair in UTF-16 and four bytes in UTF-8.
        PairCase{"SurrogatePair", "a\xF0\x9F\x98\x80z", u"a\U0001F600z"},
        PairCase{"HighestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        // The last code points before each longer encoding.
        PairCase{"EncodingBoundaries", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80",
                 u"\u007F\u0080\u07FF\u0800\uFFFF\U00010000"},
        PairCase{"ReplacementCharacterItself", "\xEF\xBF\xBD", u"\uFFFD"}),
    [](const testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

// Bytes that are no UTF-8 become U+FFFD, and decoding carries on with the next character.
class MalformedUtf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(MalformedUtf8Test, BecomesReplacementCharacter) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, MalformedUtf8Test,
    testing::Values(
        Utf8Case{"LoneContinuationByte", "a\x80z", u"a\uFFFDz"},
        Utf8Case{"TruncatedAtEnd", "a\xE3\x81", u"a\uFFFD"},
        // The byte that broke the sequence is decoded on its own, not swallowed.
        Utf8Case{"TruncatedBeforeAscii", "\xE3\x81" "A", u"\uFFFDA"},
        Utf8Case{"TruncatedBeforeJapanese", "\xE3" "あ", u"\uFFFDあ"},
        Utf8Case{"OverlongSlash", "\xC0\xAF", u"\uFFFD"},
        Utf8Case{"OverlongThreeByteNul", "\xE0\x80\x80" "b", u"\uFFFDb"},
        Utf8Case{"OverlongFourByte", "\xF0\x8F\xBF\xBF", u"\uFFFD"},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
        Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"},
        Utf8Case{"InvalidLeadByte", "\xFF" "a", u"\uFFFDa"},
        Utf8Case{"TruncatedEmoji", "\xF0\x9F\x98", u"\uFFFD"}),
    [](const testing::TestParamInfo<Utf8Case>& info) { return std::string(info.param.name); });

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string expected;
};

void PrintTo(const Utf16Case& c, std::ostream* os) { *os << c.name; }

// A surrogate without its partner becomes U+FFFD (EF BF BD), never a three-byte surrogate.
class LoneSurrogateTest : public testing::TestWithParam<Utf16Case> {};

TEST_P(LoneSurrogateTest, BecomesReplacementCharacter) {
    EXPECT_EQ(Utf16ToUtf8(GetParam().utf16), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, LoneSurrogateTest,
    testing::Values(
        Utf16Case{"HighAtEnd", std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},
        Utf16Case{"LowAlone", std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"},
        Utf16Case{"HighBeforeAscii", std::u16string{char16_t(0xD83D), u'c'}, "\xEF\xBF\xBD" "c"},
        Utf16Case{"LowBeforeHigh", std::u16string{char16_t(0xDE00), char16_t(0xD83D)},
                  "\xEF\xBF\xBD\xEF\xBF\xBD"},
        // The second high surrogate still pairs with the low one after it.
        Utf16Case{"HighHighLow", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
                  "\xEF\xBF\xBD\xF0\x9F\x98\x80"}),
    [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

}  // namespace
