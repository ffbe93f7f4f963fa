#include <gtest/gtest.h>

#include <string>

#include "app/Settings.h"
#include "app/SettingsText.h"

using app::Settings;
using app::SettingsText;

namespace {

Settings Read(const std::string& bytes) { return app::ReadSettings(SettingsText::Parse(bytes)); }

// Every value away from its default, as a run leaves them.
Settings Changed() {
    Settings s;
    s.MainPlace = Settings::Point{-8, 40};
    s.MainSize = Settings::Size{900, 700};
    s.MainMaximised = true;
    s.CutoutPlace = Settings::Point{300, 200};
    s.SizeDialogPlace = Settings::Point{10, 20};
    s.ZoomPlace = Settings::Point{0, 900};
    s.CutoutSize = Settings::Size{450, 300};
    s.CutoutReference = Settings::Size{300, 200};
    s.Snap = true;
    s.ZoomPercent = 50;
    s.Smooth = true;
    s.OpenFolder = "C:\\写真\\2026 – 冬 😀\tNEW";  // a tab inside a value comes back as a tab
    s.OpenType = "*.PNG;\t*.APNG";
    s.SaveFolder = "D:\\アバター";
    s.SaveType = 2;
    return s;
}

}  // namespace

TEST(SettingsTest, EveryValueSurvivesARoundTripAndUnknownLinesStay) {
    SettingsText text = SettingsText::Parse(
        "; written by a newer Trapella\r\n[Main]\r\nLeft=1\r\nTheme=dark\r\n[Plugins]\r\nOrder=trgif.spi\r\n");
    app::WriteSettings(Changed(), text);
    const std::string bytes = text.Bytes();
    EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Read(bytes), Changed());
    const SettingsText again = SettingsText::Parse(bytes);
    EXPECT_EQ(again.Get("main", "theme"), "dark");
    EXPECT_EQ(again.Get("Plugins", "Order"), "trgif.spi");
    EXPECT_NE(bytes.find("; written by a newer Trapella\r\n"), std::string::npos);
    // Written twice, the text is the same: nothing grows with each write.
    SettingsText twice = again;
    app::WriteSettings(Changed(), twice);
    EXPECT_EQ(twice.Bytes(), bytes);
}

TEST(SettingsTest, NoFileAndJunkGiveTheDesignedStart) {
    const Settings designed;
    EXPECT_FALSE(designed.MainPlace || designed.CutoutPlace || designed.ZoomPlace || designed.MainSize);
    EXPECT_EQ(designed.CutoutSize, (Settings::Size{320, 240}));
    EXPECT_EQ(designed.ZoomPercent, 100);
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 7919) >> 3));
    for (const std::string& bytes : {std::string{}, binary, std::string("\xFF\xFE"), std::string("[Main\nLeft=5\n"),
                                     std::string("Left=5\nTop=5\n"), std::string("\xEF\xBB\xBF[Zoom]\0Percent=50", 22)})
        EXPECT_EQ(Read(bytes), designed) << bytes.size();
}

TEST(SettingsTest, EachDamagedValueFallsBackAlone) {
    // A file holding every value changed, then one value spoiled: that value alone goes back.
    SettingsText good;
    app::WriteSettings(Changed(), good);
    const struct {
        const char* Section;
        const char* Key;
        const char* Value;
        void (*Expect)(Settings&);  // what the value's fallback changes from Changed()
    } cases[] = {
        {"Main", "Left", "12x", [](Settings& s) { s.MainPlace.reset(); }},
        {"Main", "Top", "", [](Settings& s) { s.MainPlace.reset(); }},
        {"Main", "Left", "-32001", [](Settings& s) { s.MainPlace.reset(); }},
        {"Main", "Top", "99999999999", [](Settings& s) { s.MainPlace.reset(); }},
        {"Main", "Width", "0", [](Settings& s) { s.MainSize.reset(); }},
        {"Main", "Height", "-5", [](Settings& s) { s.MainSize.reset(); }},
        {"Main", "Maximized", "yes", [](Settings& s) { s.MainMaximised = false; }},
        {"Cutout", "Left", "0x10", [](Settings& s) { s.CutoutPlace.reset(); }},
        {"Zoom", "Top", "+5", [](Settings& s) { s.ZoomPlace.reset(); }},
        {"SizeDialog", "Left", "1e3", [](Settings& s) { s.SizeDialogPlace.reset(); }},
        {"Zoom", "Percent", "9", [](Settings& s) { s.ZoomPercent = 100; }},
        {"Zoom", "Percent", "201", [](Settings& s) { s.ZoomPercent = 100; }},
        {"Zoom", "Smooth", "2", [](Settings& s) { s.Smooth = false; }},
        {"Cutout", "Snap", "-1", [](Settings& s) { s.Snap = false; }},
        {"SaveDialog", "Type", "0", [](Settings& s) { s.SaveType = 1; }},
        // The height falls back to 240 and the width follows the 3:2 reference.
        {"Cutout", "Height", "0", [](Settings& s) { s.CutoutSize = Settings::Size{360, 240}; }},
        // The width is never taken as it stands: the height and the reference give it.
        {"Cutout", "Width", "77", [](Settings&) {}},
        {"Cutout", "Width", "junk", [](Settings&) {}},
        // A damaged reference is taken from the size, which then stands as it was.
        {"Cutout", "RefHeight", "0", [](Settings& s) { s.CutoutReference = Settings::Size{450, 300}; }},
        {"Cutout", "RefWidth", "40000", [](Settings& s) { s.CutoutReference = Settings::Size{450, 300}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Section) + "." + c.Key + "=" + c.Value);
        SettingsText spoiled = good;
        spoiled.Set(c.Section, c.Key, c.Value);
        Settings expected = Changed();
        c.Expect(expected);
        EXPECT_EQ(app::ReadSettings(spoiled), expected);
    }
}

TEST(SettingsTest, TheCutoutSizeObeysItsReferenceRatio) {
    const struct {
        const char* Text;
        Settings::Size Size, Reference;
    } cases[] = {
        // A size against the ratio: the height holds, the width follows.
        {"[Cutout]\nWidth=500\nHeight=200\nRefWidth=300\nRefHeight=200\n", {300, 200}, {300, 200}},
        // Halves go to the even neighbour, as the frame's own rule: 3:2 at 5 high is 8 (7.5).
        {"[Cutout]\nWidth=1\nHeight=5\nRefWidth=3\nRefHeight=2\n", {8, 5}, {3, 2}},
        // No reference: the size is its own.
        {"[Cutout]\nWidth=300\nHeight=200\n", {300, 200}, {300, 200}},
        // A ratio that would give a width past every screen: the designed size and reference.
        {"[Cutout]\nWidth=32000\nHeight=32000\nRefWidth=32000\nRefHeight=1\n", {320, 240}, {320, 240}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const Settings s = Read(c.Text);
        EXPECT_EQ(s.CutoutSize, c.Size);
        EXPECT_EQ(s.CutoutReference, c.Reference);
    }
}

TEST(SettingsTest, TheTextIsReadAsWindowsReadsItsIniFiles) {
    // UTF-16 with its mark, as Notepad may save it; keys in any case, blanks around, the first of
    // a key or a section given twice; lines with control characters or that are not UTF-8 are
    // dropped.
    std::u16string wide = u"\uFEFF[opendialog]\r\n  FOLDER = C:\\写真 \r\n";
    std::string utf16;
    for (const char16_t c : wide) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    EXPECT_EQ(SettingsText::Parse(utf16).Get("OpenDialog", "Folder"), "C:\\写真");

    const SettingsText text = SettingsText::Parse(
        "[Zoom]\nPercent=50\nPercent=60\n[Zoom]\nPercent=70\n[Main]\nLeft=\x01\x02\nTop=\xC3\x28\n");
    EXPECT_EQ(text.Get("ZOOM", "percent"), "50");
    EXPECT_EQ(text.Get("Main", "Left"), std::nullopt);
    EXPECT_EQ(text.Get("Main", "Top"), std::nullopt);

    // A header with a comment after it is a header; one that can't be read (Shift-JIS here) or
    // names nothing keeps its keys to itself, and is left out when the text is written.
    const SettingsText headers = SettingsText::Parse(
        "[Main]\nLeft=5\n[Zoom] ; the zoom window\nLeft=100\n[\x90\xdd\x92\xe8]\nTop=7\n[ ]\nTop=8\n");
    EXPECT_EQ(headers.Get("Main", "Left"), "5");
    EXPECT_EQ(headers.Get("Zoom", "Left"), "100");
    EXPECT_EQ(headers.Get("Main", "Top"), std::nullopt);
    EXPECT_EQ(headers.Get("Zoom", "Top"), std::nullopt);
    EXPECT_EQ(headers.Bytes(), "\xEF\xBB\xBF[Main]\r\nLeft=5\r\n\r\n[Zoom]\r\nLeft=100\r\n");

    // A value can't break its line.
    SettingsText written;
    written.Set("OpenDialog", "Folder", "C:\\a\r\n[Main]\r\nLeft=5");
    const SettingsText back = SettingsText::Parse(written.Bytes());
    EXPECT_EQ(back.Get("Main", "Left"), std::nullopt);
    EXPECT_EQ(back.Get("OpenDialog", "Folder"), "C:\\a  [Main]  Left=5");
}
