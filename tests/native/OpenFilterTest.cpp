/*
 * Pins down how the list of file filters is built from the extension texts of plug-ins.
 * OpenFilterEntries makes the entries, FilterText joins them into one string of labels and
 * patterns separated by bars, and FolderStepPatterns takes the same entries apart into single
 * patterns. The expected strings are written out whole, so wording, order and separators are all
 * fixed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/FolderSteps.h"
#include "app/OpenFilter.h"

using Patterns = std::vector<std::string>;

TEST(OpenFilter, LogoFilesAloneWithoutPlugins) {
    const std::vector<app::FilterEntry> entries = app::OpenFilterEntries({});
    EXPECT_EQ(entries, (std::vector<app::FilterEntry>{{"ロゴファイル(*.BMP;*.SYS)", {"*.BMP", "*.SYS"}}}));
    EXPECT_EQ(app::FilterText(entries), "ロゴファイル(*.BMP;*.SYS)|*.BMP;*.SYS");
}

TEST(OpenFilter, EveryPatternAtOnceThenOneEntryPerPlugin) {
    const std::vector<app::FilterEntry> entries = app::OpenFilterEntries({"*.PIC", "*.MAG"});
    EXPECT_EQ(app::FilterText(entries),
              "画像ファイル(*.BMP;*.SYS;*.PIC;*.MAG)|*.BMP;*.SYS;*.PIC;*.MAG|*.PIC形式|*.PIC|*.MAG形式|*.MAG");
    // A wrong count has to stop the test, because entries[0] and entries[2] are read next.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Patterns, (Patterns{"*.BMP", "*.SYS", "*.PIC", "*.MAG"}));
    EXPECT_EQ(entries[2], (app::FilterEntry{"*.MAG形式", {"*.MAG"}}));
}

// What a plug-in reports is shown as it wrote it; the folder steps take its patterns one by one.
TEST(OpenFilter, APluginsExtensionTextIsKeptAsWritten) {
    const struct {
        const char* Extension;
        const char* Text;
        Patterns StepPatterns;
    } cases[] = {
        {"*.JPG;*.JPEG", "画像ファイル(*.BMP;*.SYS;*.JPG;*.JPEG)|*.BMP;*.SYS;*.JPG;*.JPEG|*.JPG;*.JPEG形式|*.JPG;*.JPEG",
         {"*.BMP", "*.SYS", "*.JPG", "*.JPEG"}},
        {"*.A;;*.B;", "画像ファイル(*.BMP;*.SYS;*.A;;*.B;)|*.BMP;*.SYS;*.A;;*.B;|*.A;;*.B;形式|*.A;;*.B;",
         {"*.BMP", "*.SYS", "*.A", "*.B"}},
        {"", "画像ファイル(*.BMP;*.SYS;)|*.BMP;*.SYS;|形式|", {"*.BMP", "*.SYS"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extension);
        const std::vector<app::FilterEntry> entries = app::OpenFilterEntries({c.Extension});
        EXPECT_EQ(app::FilterText(entries), c.Text);
        // Empty pieces between semicolons drop out here though the text keeps them: "*.A;;*.B;"
        // adds just *.A and *.B.
        EXPECT_EQ(app::FolderStepPatterns(entries), c.StepPatterns);
    }
}
