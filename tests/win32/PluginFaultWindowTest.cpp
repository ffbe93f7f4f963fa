// The main window with a crashing plug-in in its own folder and a good one (every pixel green)
// in the viewer's registered plug-in folder, which is scanned second.
#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

const wchar_t* const ViewerKey = L"SOFTWARE\\Quenlock\\Susie\\Plug-in";
const graphics::TColor Green = graphics::MakeColor(0, 255, 0);

std::string FaultMessage(const std::string& plugin) {
    return "プラグイン " + plugin + " で例外が発生しました。このプラグインは以後使用しません.";
}

class PluginFaultWindowTest : public FormsTest {
protected:
    void SetUp() override {}  // each test chooses its plug-ins, then calls Start
    // The order matters: the window goes first, then the registry key, so that later tests do not
    // find this folder. The crashing library may still be loaded, and Windows does not delete the
    // file of a loaded library, so it is unloaded before ProgramFolder is destroyed.
    void TearDown() override {
        FormsTest::TearDown();
        RegDeleteKeyW(HKEY_CURRENT_USER, ViewerKey);
        UnloadLeftBehind(ProgramFolder.Path(Crashing));
    }
    // Starts the program in ProgramFolder holding the crashing plug-in, with the good one in the
    // registered folder when asked.
    void Start(const std::string& crashing, bool withGoodOne = true) {
        Crashing = crashing;
        CopyPlugin(ProgramFolder, crashing);
        if (withGoodOne) {
            CopyPlugin(Registered, "tgood2.spi");
            const std::wstring folder = ui::Wide(Registered.Path(""));
            HKEY key;
            RegCreateKeyExW(HKEY_CURRENT_USER, ViewerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
            // The size is in bytes and includes the terminating null: a path of 10 characters is
            // stored as 22 bytes.
            RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        // The window is created while ProgramFolder is the current directory, which is how its
        // plug-in is found. The old directory is restored afterwards, since Windows cannot remove
        // a folder that is a process's current directory.
        SetCurrentDirectoryW(ui::Wide(ProgramFolder.Path("")).c_str());
        FormsTest::SetUp();
        SetCurrentDirectoryW(current);
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest&) { return std::optional<std::string>(Answer); };
        // What the main window shows when each box comes up.
        ui::TheSeam().MessageBox = [this](const ui::MessageBoxRequest& r) {
            Boxes.push_back(r);
            const graphics::TBitmap& shown = Form1->Image1->Picture();
            // An empty picture is recorded as -1, so no pixel is read from it.
            ShownAtBox.push_back(shown.Width() > 0 ? shown.Pixel(1, 1) : graphics::TColor(-1));
            return IDOK;
        };
    }
    void Load(const std::string& path) {
        Answer = path;
        ui::Guarded([] { Form1->Button1->Click(); });
        Pump();
    }
    std::string TinyPicture() { return Data.Write("picture.tpf", tpf::MakeTinyPicture(24, 40, 30, 0, Colour)); }
    // Blue is 200 at every pixel, so none of the file's own colours equals Green; a green pixel
    // can only come from the good plug-in.
    static std::uint32_t Colour(int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 200); }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : Boxes) texts.push_back(box.Text);
        return texts;
    }

    TempFolder ProgramFolder, Registered, Data;
    std::string Crashing, Answer;
    std::vector<graphics::TColor> ShownAtBox;
};

class DecodeFaultTest : public PluginFaultWindowTest, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(DecodeFaultTest, ThePictureComesThroughTheNextPluginAndThenTheMessage) {
    const std::string crashing = GetParam();
    Start(crashing);
    // Both count, since these plug-ins crash only when they decode. The crashing one has index 0
    // because its folder is scanned first.
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 2);
    // Also makes ShownAtBox[0] belong to Boxes[0] below.
    ASSERT_TRUE(Boxes.empty());

    Load(TinyPicture());
    ASSERT_EQ(Texts(), std::vector<std::string>{FaultMessage(crashing)});
    EXPECT_TRUE(Boxes[0].Flags & MB_ICONERROR);
    EXPECT_EQ(ShownAtBox[0], Green);  // the picture was in place before the box came up
    EXPECT_TRUE(Form1->SusiePlugIn->GetPlugIn(0)->Faulted);
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(39, 29), Green);
    EXPECT_EQ(Form1->ClientWidth(), 40 + TForm1::PanelWidth);

    // The program goes on: an ordinary load, then the same file again without a word.
    const graphics::TBitmap pattern = MakePattern(64, 48);
    Load(Data.Write("pattern.bmp", graphics::WriteBmp(pattern)));
    EXPECT_EQ(Form1->Image1->Picture().Pixel(63, 47), PatternAt(63, 47));
    Load(TinyPicture());
    EXPECT_EQ(Form1->Image1->Picture().Pixel(0, 0), Green);
    // Still the one box from the first load: the faulted plug-in was not asked for the second.
    EXPECT_EQ(Boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(CrashingPlugins, DecodeFaultTest,
                         ::testing::Values("tnullwrite.spi", "toverrun.spi", "tdivzero.spi", "trecurse.spi",
                                           "traise.spi", "tabort.spi"),
                         [](const auto& info) {
                             const std::string name = info.param;
                             // GoogleTest does not accept a dot in a parameter name, so
                             // "tnullwrite.spi" becomes "tnullwrite".
                             return name.substr(0, name.find('.'));
                         });

TEST_F(PluginFaultWindowTest, WhenNoPluginDecodesTheLoadFailsFirstAndTheFaultIsToldAfter) {
    Start("tnullwrite.spi", false);
    // A bitmap needs no plug-in, so it gives the window a known 20 x 10 picture that the failed
    // load must leave in place.
    Load(Data.Write("first.bmp", graphics::WriteBmp(MakePattern(20, 10))));
    const std::string picture = TinyPicture();
    Load(picture);
    EXPECT_EQ(Texts(), (std::vector<std::string>{picture + " を読み込めるプラグインがありません.",
                                                 FaultMessage("tnullwrite.spi")}));
    // Nothing changed.
    EXPECT_EQ(Form1->Image1->Picture().Width(), 20);
    EXPECT_EQ(Form1->Image1->Picture().Pixel(5, 5), PatternAt(5, 5));
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(5, 5), PatternAt(5, 5));
    // Set aside: a second try fails with the load's own message only.
    Load(picture);
    // Two boxes from the first try and one from the second; a repeated fault message would make
    // four.
    EXPECT_EQ(Boxes.size(), 3u);
    EXPECT_EQ(Boxes.back().Text, picture + " を読み込めるプラグインがありません.");
}

TEST_F(PluginFaultWindowTest, APluginThatCrashesDuringTheScanIsToldOnceTheWindowIsUpAndLeftOut) {
    Start("tthrow.spi");
    EXPECT_EQ(Texts(), std::vector<std::string>{FaultMessage("tthrow.spi")});
    // The crash came while the scan was asking for information, so unlike a plug-in that fails in
    // decoding, this one never enters the list.
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 1);
    // Only the good plug-in adds to the filter: its *.TPF joins the combined entry and gets one of
    // its own.
    EXPECT_EQ(Form1->OpenDialog.Filter, "画像ファイル(*.BMP;*.SYS;*.TPF)|*.BMP;*.SYS;*.TPF|*.TPF形式|*.TPF");
    Load(TinyPicture());
    EXPECT_EQ(Form1->Image1->Picture().Pixel(2, 2), Green);
    EXPECT_EQ(Boxes.size(), 1u);
}
