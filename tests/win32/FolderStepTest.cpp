/*
 * Drives the keys that step through a folder of pictures and the one that saves without asking. A
 * test opens a file through Form1's button, with the dialog answered from OpenAnswer, then posts
 * Page Up, Page Down or Ctrl+S to a window. The outcome is read from the width on show, the counts
 * of beeps and dialogs, the message boxes and the files written. Each picture in the folder has
 * its own width, so at full size the width tells which file is shown.
 */
#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "app/OpenFilter.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

// A folder of pictures told apart by their widths (400 + n), a picture the test plug-in reads,
// a text file, and the keys that step through them and save without a dialog.
class FolderStepTest : public FormsTest {
protected:
    // The base SetUp has to run first, as it makes the forms and resets nothing set here
    // afterwards. The plug-in is loaded before the filter that offers its extension.
    void SetUp() override {
        FormsTest::SetUp();
        CopyPlugin(Plugins, "tgood.spi");
        Form1->SusiePlugIn->LoadPlugIns(Plugins.Path("tgood.spi"));
        Form1->SetOpenFilter(app::OpenFilterEntries({"*.TPF"}));
        ASSERT_EQ(Form1->OpenDialog.Filter, "画像ファイル(*.BMP;*.SYS;*.TPF)|*.BMP;*.SYS;*.TPF|*.TPF形式|*.TPF");
        ui::TheSeam().Beep = [this] { ++Beeps; };
        // Counts a dialog even when it is cancelled, which is what an answer left unset means.
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest& r) -> std::optional<std::string> {
            ++Dialogs;
            return r.Save ? SaveAnswer : OpenAnswer;
        };
        // Widths 401, 402 and 410. The names tell number order from plain text order, which would
        // put a10 before a2.
        for (const auto& [name, n] : {std::pair{"a1.bmp", 1}, {"a2.bmp", 2}, {"a10.bmp", 10}})
            Pictures.Write(name, graphics::WriteBmp(MakePattern(400 + n, 300)));
        // The casts keep the low eight bits, so x = 300 gives red 44.
        const auto colour = [](int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9); };
        Pictures.Write("b.tpf", tpf::MakeTinyPicture(24, 420, 300, 0, colour));
        Pictures.Write("c.txt", {'h', 'i'});
    }
    void Open(const std::string& name) {
        OpenAnswer = Pictures.Path(name);
        ui::Guarded([] { Form1->Button1->Click(); });
        Pump();
    }
    // Measures the view at the current magnification, so at 50 % the 402 wide picture counts as
    // 201.
    static int ShownWidth() { return Form1->Image1->Shown().Width(); }
    // Presses a key n times in the given window and notes the width shown after each.
    static std::vector<int> Steps(HWND where, UINT key, int n) {
        // A width that repeats means the step found no further file.
        std::vector<int> widths;
        for (int i = 0; i < n; ++i) {
            Press(where, key);
            widths.push_back(ShownWidth());
        }
        return widths;
    }

    // Separate folders, so neither the plug-in nor a saved cut-out turns up among the pictures
    // being stepped through.
    TempFolder Plugins, Pictures, Saves;
    std::optional<std::string> OpenAnswer, SaveAnswer;
    int Beeps = 0, Dialogs = 0;
};

}  // namespace

TEST_F(FolderStepTest, PageKeysStepInExplorersOrderAmongReadableFilesAndBeepAtTheEnds) {
    Open("a1.bmp");
    for (HWND where : {Form1->Handle(), Form2->Handle()}) {
        SCOPED_TRACE(where == Form1->Handle() ? "main window" : "cut-out window");
        const POINT cutout = {Form2->Left(), Form2->Top()};
        // From 401 the fourth press finds nothing after b.tpf: the picture stays at 420 and the
        // one beep sounds.
        EXPECT_EQ(Steps(where, VK_NEXT, 4), (std::vector<int>{402, 410, 420, 420}));  // c.txt never
        EXPECT_EQ(Beeps, 1);
        // Goes back to a1.bmp, so the round for the second window starts from the same picture as
        // the first.
        EXPECT_EQ(Steps(where, VK_PRIOR, 4), (std::vector<int>{410, 402, 401, 401}));
        EXPECT_EQ(Beeps, 2);
        EXPECT_EQ(Form2->Left(), cutout.x);  // the cut-out window stays put
        EXPECT_EQ(Form2->Top(), cutout.y);
        Beeps = 0;
    }
    EXPECT_TRUE(Boxes.empty());
    // The one dialog is the one answered in Open; stepping asks for nothing.
    EXPECT_EQ(Dialogs, 1);
}

TEST_F(FolderStepTest, TheFolderIsReadAfreshAtEveryStep) {
    Open("a1.bmp");
    DeleteFileW(ui::Wide(Pictures.Path("a2.bmp")).c_str());
    // a1b.bmp sorts after a1 and before a10, so it is the next file although it did not exist when
    // a1.bmp was opened.
    Pictures.Write("a1b.bmp", graphics::WriteBmp(MakePattern(499, 300)));
    EXPECT_EQ(Steps(Form1->Handle(), VK_NEXT, 2), (std::vector<int>{499, 410}));
    // The step has to find its place by the name of a file no longer in the folder: after a10.bmp
    // comes b.tpf.
    DeleteFileW(ui::Wide(Pictures.Path("a10.bmp")).c_str());  // the one shown
    EXPECT_EQ(Steps(Form1->Handle(), VK_NEXT, 1), (std::vector<int>{420}));
}

TEST_F(FolderStepTest, AFileThatFailsIsReportedAndTheNextStepGoesOnFromIt) {
    // Starts with XM where a bitmap has BM, so the load fails. The name puts it between a2 and
    // a10.
    Pictures.Write("a3.bmp", {'X', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0});
    Open("a2.bmp");
    Press(Form1->Handle(), VK_NEXT);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "ビットマップイメージが不正です.");
    EXPECT_EQ(ShownWidth(), 402);
    // Goes on from a3.bmp although a2.bmp is still on show; counting from a2 would meet the broken
    // file again.
    Press(Form1->Handle(), VK_NEXT);
    EXPECT_EQ(ShownWidth(), 410);
}

TEST_F(FolderStepTest, StepsKeepTheMagnificationOnShow) {
    Open("a1.bmp");
    ui::Guarded([] { Form4->TrackBar1->SetPosition(50); });
    Press(Form1->Handle(), VK_NEXT);
    EXPECT_EQ(ShownWidth(), 201);  // 402 at 50 %
    EXPECT_EQ(Form1->Image1->Shown().Height(), 150);
    EXPECT_EQ(Form1->FullSizeBitmap->Width(), 402);
    EXPECT_EQ(Form1->ClientWidth(), 201 + 217);
    // What a save writes is taken from the picture at 50 %.
    SaveAnswer = Saves.Path("half.bmp");
    Press(Form1->Handle(), 'S', true);
    graphics::TBitmap saved;
    const std::vector<std::uint8_t> bytes = Saves.Read("half.bmp");
    graphics::ReadBmp(bytes.data(), bytes.size(), saved);
    const graphics::Rect r = Form2->CutoutRect();
    EXPECT_EQ(saved.Pixel(5, 7), ShownPicture().Pixel(r.Left + 5, r.Top + 7));
    // At 50 % a view pixel comes from twice its position in the source: with r.Left = 32, saved x
    // 5 is view x 37 and source x 74.
    EXPECT_EQ(saved.Pixel(5, 7), PatternAt(2 * (r.Left + 5), 2 * (r.Top + 7)));
}

TEST_F(FolderStepTest, QuickSaveNamesTheFileAfterThePictureAndNeverReplacesOne) {
    Open("a1.bmp");
    SaveAnswer = Saves.Path("x.bmp");
    Press(Form1->Handle(), 'S', true);  // the first one asks for a name
    // One dialog for Open and one for this save, which also settles the folder and format for the
    // saves that follow.
    EXPECT_EQ(Dialogs, 2);
    ASSERT_TRUE(Saves.Exists("x.bmp"));
    Press(Form1->Handle(), VK_NEXT);
    const HWND active = GetActiveWindow();
    // Both presses save the same cut-out of the same picture, so the second finds its name taken
    // and adds (2). The size in the name is the cut-out's 320 x 240, not the picture's 402 x 300.
    Press(Form2->Handle(), 'S', true);
    Press(Form1->Handle(), 'S', true);
    EXPECT_EQ(Dialogs, 2);  // no more dialogs
    EXPECT_TRUE(Boxes.empty());
    const std::vector<std::uint8_t> first = Saves.Read("a2_320x240.bmp");
    EXPECT_EQ(Saves.Read("a2_320x240 (2).bmp"), first);
    graphics::TBitmap saved;
    graphics::ReadBmp(first.data(), first.size(), saved);
    const graphics::Rect r = Form2->CutoutRect();
    EXPECT_EQ(saved.Width(), 320);
    EXPECT_EQ(saved.Pixel(10, 20), ShownPicture().Pixel(r.Left + 10, r.Top + 20));
    // A note with the name shows beside the cut-out window and takes no focus.
    const HWND note = FindWindowW(L"TrapellaControl", L"a2_320x240 (2).bmp");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(IsWindowVisible(note));
    EXPECT_EQ(GetActiveWindow(), active);
    // A file in the way is left alone.
    Saves.Write("a10_320x240.bmp", {'o', 'l', 'd'});
    Press(Form1->Handle(), VK_NEXT);
    Press(Form1->Handle(), 'S', true);
    EXPECT_EQ(Saves.Read("a10_320x240.bmp"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    EXPECT_TRUE(Saves.Exists("a10_320x240 (2).bmp"));
}

TEST_F(FolderStepTest, WithoutAPictureTheKeysOnlyBeep) {
    Press(Form1->Handle(), VK_NEXT);
    Press(Form2->Handle(), VK_PRIOR);
    EXPECT_EQ(Beeps, 2);
    EXPECT_EQ(Dialogs, 0);
}

// The last save's extension decides the format, as it does for the save command.
TEST_F(FolderStepTest, QuickSaveWritesTheFormatOfTheLastSave) {
    Open("a1.bmp");
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Signature;
    } cases[] = {{"x.png", {0x89, 'P', 'N', 'G'}}, {"y.JPEG", {0xFF, 0xD8}}, {"z.jpg", {0xFF, 0xD8}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveAnswer = Saves.Path(c.Name);
        ui::Guarded([] { Form1->Button2->Click(); });
        Press(Form1->Handle(), 'S', true);
        // Drops the one-letter stem and keeps the dot: "y.JPEG" gives ".JPEG".
        const std::string ext = std::string(c.Name).substr(1);
        const std::vector<std::uint8_t> quick = Saves.Read("a1_320x240" + ext);
        // The comparison below reads as many bytes as the signature has, so a shorter file must
        // stop the test first.
        ASSERT_GE(quick.size(), c.Signature.size());
        EXPECT_TRUE(std::equal(c.Signature.begin(), c.Signature.end(), quick.begin()));
        EXPECT_EQ(quick, Saves.Read(c.Name));  // the same cut-out, the same bytes
    }
    EXPECT_TRUE(Boxes.empty());
}
