// The save formats' table: the save dialog's filter, the format and encoder a name gets, and the
// remembered save type's check all come from it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/SaveFormats.h"
#include "app/Settings.h"
#include "app/SettingsText.h"

namespace {

graphics::TBitmap SmallPicture() {
    graphics::TBitmap picture(graphics::PixelFormat::pf24bit);
    picture.SetSize(4, 3);
    return picture;
}

// The first bytes of each format's files.
std::string Magic(const std::vector<std::uint8_t>& file) {
    if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) return "JPEG";
    if (file.size() >= 8 && std::string(file.begin(), file.begin() + 8) == "\x89PNG\r\n\x1A\n") return "PNG";
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return "BMP";
    return "?";
}

}  // namespace

TEST(SaveFormats, TheDialogsFilterIsEveryEntryInTheTablesOrder) {
    EXPECT_EQ(app::FilterText(app::SaveFilterEntries()),
              "JPEGファイル(*.JPG)|*.JPG|ビットマップファイル(*.BMP)|*.BMP|PNG ファイル(*.PNG)|*.PNG");
}

// The format a name asks for, and the encoder it gets, whose file must be of that format.
TEST(SaveFormats, ANameGetsItsFormatAndThatFormatsEncoder) {
    const struct {
        const char* Name;
        const char* Format;
        int Type;
    } cases[] = {
        {"cut.jpg", "JPEG", 1},   {"C:\\p\\CUT.JPEG", "JPEG", 1}, {"cut.JpG", "JPEG", 1}, {"cut.png", "PNG", 3},
        {"cut.PNG", "PNG", 3},    {"cut.bmp", "BMP", 2},          {"cut", "BMP", 2},      {"cut.", "BMP", 2},
        {"cut.gif", "BMP", 2},    {"cut.jpe", "BMP", 2},          {"x.png\\cut", "BMP", 2},
    };
    const graphics::TBitmap picture = SmallPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const app::SaveFormatEntry& entry = app::SaveFormatEntryFor(c.Name);
        EXPECT_EQ(entry.Type, c.Type);
        EXPECT_EQ(entry.Format, app::SaveFormatFor(c.Name));
        EXPECT_EQ(Magic(entry.Encode(picture)), c.Format);
    }
}

// Each entry claims its own pattern's names, and the types are the entries' places from 1.
TEST(SaveFormats, EachEntryIsItsOwnPatternsFormatAtItsPlace) {
    const auto formats = app::SaveFormats();
    ASSERT_EQ(formats.size(), 3u);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        SCOPED_TRACE(std::string(formats[i].Description));
        EXPECT_EQ(formats[i].Type, static_cast<int>(i) + 1);
        const std::string name = "cut" + std::string(formats[i].Pattern.substr(1));  // "*.PNG" -> "cut.PNG"
        EXPECT_EQ(&app::SaveFormatEntryFor(name), &formats[i]);
    }
}

// A remembered save type names an entry, 1 to 3; any other is the first, from the file or not.
TEST(SaveFormats, ARememberedTypeOutsideTheTableIsTheFirst) {
    const struct {
        int Type, Taken;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 1}, {0, 1}, {-1, 1}, {16, 1}, {INT_MAX, 1}, {INT_MIN, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        EXPECT_EQ(app::SaveTypeOrFirst(c.Type), c.Taken);
        const app::SettingsText text = app::SettingsText::Parse("[SaveDialog]\nType=" + std::to_string(c.Type) + "\n");
        EXPECT_EQ(app::ReadSettings(text).SaveType, c.Taken);
    }
}
