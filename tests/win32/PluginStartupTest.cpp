/*
 * Starts the main window with a plug-in folder recorded in the current user's registry and checks
 * what start-up made of it: the plug-ins listed, the open dialog's filter and the pictures shown.
 * The order matters, because the folder is read while the window is made: a test fills its folder,
 * records it, and only then calls Start. The tear-down closes the window and removes the registry
 * key, so that no test inherits another's folder.
 */
#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

const wchar_t* const ViewerKey = L"SOFTWARE\\Quenlock\\Susie\\Plug-in";

// The main window made after the viewer's plug-in folder was recorded in the registry.
class PluginStartupTest : public FormsTest {
protected:
    void SetUp() override {}  // each test records its folder first, then calls Start
    void Start() { FormsTest::SetUp(); }
    // Googletest calls this even after a failed ASSERT, so the key does not outlive a failing
    // test.
    void TearDown() override {
        FormsTest::TearDown();
        RegDeleteKeyW(HKEY_CURRENT_USER, ViewerKey);
    }
    // Takes the type and the raw bytes separately, so that a test can also store a value that is
    // no text.
    static void Record(DWORD type, const void* data, DWORD bytes) {
        HKEY key;
        RegCreateKeyExW(HKEY_CURRENT_USER, ViewerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
        RegSetValueExW(key, L"Path", 0, type, static_cast<const BYTE*>(data), bytes);
        RegCloseKey(key);
    }
    static void RecordText(const std::string& folder, DWORD type = REG_SZ) {
        const std::wstring text = ui::Wide(folder);
        // Registry text is measured in bytes and includes its terminator: 4 characters are stored
        // as 10 bytes.
        Record(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void Open(const std::string& file) {
        // Stands in for the file dialog and answers with the given file. The name is captured by
        // copy because the function stays installed after Open returns.
        ui::TheSeam().FileDialog = [file](const ui::FileDialogRequest&) { return std::optional<std::string>(file); };
        ui::Guarded([] { Form1->Button1->Click(); });
    }
    TempFolder Folder;
};

}  // namespace

TEST_F(PluginStartupTest, PluginsOfTheRecordedFolderExtendTheOpenFilter) {
    CopyPlugin(Folder, "tpic.spi");
    CopyPlugin(Folder, "tmag.spi");
    RecordText(Folder.Path("").substr(0, Folder.Path("").size() - 1));  // no trailing backslash
    Start();
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 2);
    std::string expected = "画像ファイル(*.BMP;*.SYS;*.MAG;*.PIC)|*.BMP;*.SYS;*.MAG;*.PIC|*.MAG形式|*.MAG|*.PIC形式|*.PIC";
    // The scan order is the folder's, so either order is accepted, but the list of patterns and
    // the entries after it must both follow it.
    if (Form1->SusiePlugIn->GetPlugIn(0)->Extension == "*.PIC")  // in the order the folder lists them
        expected = "画像ファイル(*.BMP;*.SYS;*.PIC;*.MAG)|*.BMP;*.SYS;*.PIC;*.MAG|*.PIC形式|*.PIC|*.MAG形式|*.MAG";
    EXPECT_EQ(Form1->OpenDialog.Filter, expected);
    // The folder was recorded without its last backslash; the plug-in's path must have it again.
    EXPECT_EQ(Form1->SusiePlugIn->GetPlugIn(0)->FileName.substr(0, Folder.Path("").size()), Folder.Path(""));
}

TEST_F(PluginStartupTest, AValueOfAnotherTypeMeansNoFolderAndStartUpGoesOn) {
    CopyPlugin(Folder, "tgood.spi");
    const DWORD number = 42;
    Record(REG_DWORD, &number, sizeof(number));
    Start();
    EXPECT_EQ(Form1->SusiePlugIn->Count(), 0);
    // Without plug-ins the filter keeps its plain form, with another caption and no entries for
    // single formats.
    EXPECT_EQ(Form1->OpenDialog.Filter, "ロゴファイル(*.BMP;*.SYS)|*.BMP;*.SYS");
    ASSERT_NE(Form1->FullSizeBitmap, nullptr);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PluginStartupTest, ClosingTheMainWindowUnloadsThePlugins) {
    CopyPlugin(Folder, "tgood.spi");
    RecordText(Folder.Path(""), REG_EXPAND_SZ);
    Start();
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 1);
    // SendMessageW returns only when the close has been handled, so the results can be checked at
    // once.
    SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Form1->FullSizeBitmap, nullptr);
    EXPECT_EQ(GetModuleHandleW(ui::Wide(Folder.Path("tgood.spi")).c_str()), nullptr);
}

TEST_F(PluginStartupTest, APluginPictureKeepsItsOwnFormatAfterAPalettePicture) {
    CopyPlugin(Folder, "tgood.spi");
    RecordText(Folder.Path(""));
    Start();
    // A palette of two greys is the worst state to inherit: a photo forced into it would lose its
    // colours.
    graphics::TBitmap grey(graphics::PixelFormat::pf8bit);
    grey.SetPalette({{0, 0, 0, 0}, {128, 128, 128, 0}});
    grey.SetSize(50, 40);
    Open(Folder.Write("grey.bmp", graphics::WriteBmp(grey)));
    ASSERT_EQ(Form1->Image1->Picture().Format(), graphics::PixelFormat::pf8bit);
    // The largest x is 79, and 79 * 3 = 237 still fits a byte, so no colour wraps.
    const auto colour = [](int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(x * 3), static_cast<std::uint8_t>(y), 250); };
    Open(Folder.Write("photo.tpf", tpf::MakeTinyPicture(24, 80, 60, 0, colour)));
    EXPECT_TRUE(Boxes.empty());
    const graphics::TBitmap& shown = Form1->Image1->Picture();
    EXPECT_EQ(shown.Format(), graphics::PixelFormat::pf24bit);
    EXPECT_EQ(shown.Pixel(70, 33), graphics::MakeColor(210, 33, 250));  // not reduced to two greys
    EXPECT_EQ(Form1->ClientWidth(), 80 + 217);
}

// The current folder's plug-ins come first, in the list and in the filter; a recorded folder
// that is the current folder gives each of its plug-ins twice (the two scans name them apart).
TEST_F(PluginStartupTest, CurrentFolderFirstThenTheRecordedFolder) {
    TempFolder recorded;
    CopyPlugin(Folder, "tpic.spi");
    CopyPlugin(recorded, "tmag.spi");
    const struct {
        const char* Name;
        std::string RecordedFolder;
        std::vector<std::string> Files;
        std::string Filter;
    } cases[] = {
        {"another folder", recorded.Path(""), {"tpic.spi", recorded.Path("tmag.spi")},
         "画像ファイル(*.BMP;*.SYS;*.PIC;*.MAG)|*.BMP;*.SYS;*.PIC;*.MAG|*.PIC形式|*.PIC|*.MAG形式|*.MAG"},
        {"the current folder", Folder.Path(""), {"tpic.spi", Folder.Path("tpic.spi")},
         "画像ファイル(*.BMP;*.SYS;*.PIC;*.PIC)|*.BMP;*.SYS;*.PIC;*.PIC|*.PIC形式|*.PIC|*.PIC形式|*.PIC"},
    };
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(ui::Wide(Folder.Path("")).c_str());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RecordText(c.RecordedFolder);
        Start();
        std::vector<std::string> files;
        for (int i = 0; i < Form1->SusiePlugIn->Count(); ++i) files.push_back(Form1->SusiePlugIn->GetPlugIn(i)->FileName);
        EXPECT_EQ(files, c.Files);
        EXPECT_EQ(Form1->OpenDialog.Filter, c.Filter);
        // The base tear-down closes just the window; the key stays, and the next round overwrites
        // its value.
        FormsTest::TearDown();
    }
    SetCurrentDirectoryW(previous);
    // The loop closed its last window, so another is made for TearDown to close.
    FormsTest::SetUp();  // the fixture's own tear-down follows
}
