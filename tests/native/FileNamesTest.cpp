/*
 * Checks that the extension ending a file name picks the format to save in. A table pairs names
 * with formats, and FormatText turns both sides into words for the failure message.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/SaveFormats.h"

namespace {

using app::SaveFormat;

struct NameCase {
    const char* Name;
    SaveFormat Format;
};

const char* FormatText(SaveFormat f) {
    switch (f) {
    case SaveFormat::Bmp: return "BMP";
    case SaveFormat::Jpeg: return "JPEG";
    case SaveFormat::Png: return "PNG";
    }
    return "?";
}

TEST(SaveFormatTest, TheNamesExtensionChoosesTheFormat) {
    // Only the last extension of the last path part counts: cut.bmp.png is PNG, while C:\x.png\cut
    // has none and becomes BMP, as do unlisted extensions such as .jpe.
    const NameCase cases[] = {
        {"cut.jpg", SaveFormat::Jpeg},       {"CUT.JPG", SaveFormat::Jpeg},
        {"cut.jpeg", SaveFormat::Jpeg},      {"C:\\pics\\cut.JpEg", SaveFormat::Jpeg},
        {"cut.png", SaveFormat::Png},        {"Z:\\a b\\CUT.Png", SaveFormat::Png},
        {"cut.bmp", SaveFormat::Bmp},        {"cut", SaveFormat::Bmp},
        {"cut.", SaveFormat::Bmp},           {"cut.jpe", SaveFormat::Bmp},
        {"cut.pngx", SaveFormat::Bmp},       {"cut.png.bmp", SaveFormat::Bmp},
        {"cut.bmp.png", SaveFormat::Png},    {"C:\\x.png\\cut", SaveFormat::Bmp},
        {"x.jpeg/cut", SaveFormat::Bmp},     {"cut.ｐｎｇ", SaveFormat::Bmp},
        {"切り出し.PNG", SaveFormat::Png},   {"D:cut.jpeg", SaveFormat::Jpeg},
    };
    for (const NameCase& c : cases)
        EXPECT_STREQ(FormatText(app::SaveFormatFor(c.Name)), FormatText(c.Format)) << c.Name;
}

}  // namespace
