/*
 * Loads pictures and saves cut-outs through Form1's two buttons and checks what ends up on show,
 * in the message boxes and on disk. The fixture answers each file dialog with Answer and keeps the
 * request, so a test can also check the filter and default extension offered. Pictures are written
 * from MakePattern, so a pixel's expected colour follows from its position. Failure tests set up a
 * good state first and then check that it is still there afterwards.
 */
#include <algorithm>

#include "FormsFixture.h"
#include "base/Exception.h"
#include "TempFolder.h"
#include "ui/FileDialogs.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"

namespace {

class LoadSaveTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // The request is noted before the answer is looked at, so cancelled dialogs are counted
        // too. An empty Answer is a cancel.
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest& r) -> std::optional<std::string> {
            Requests.push_back(r);
            if (Answer.empty()) return std::nullopt;
            return Answer;
        };
    }
    // Opens a file as the user would pick it in the open dialog.
    void Load(const std::string& path) {
        Answer = path;
        ui::Guarded([] { Form1->Button1->Click(); });  // as from the button's window procedure
        Pump();
    }
    // Clicks the save button with the dialog answered by path. The messages still waiting are
    // handled before it returns, as in Load.
    void SaveAs(const std::string& path) {
        Answer = path;
        ui::Guarded([] { Form1->Button2->Click(); });
        Pump();
    }
    // Writes a pattern picture into the test's folder and returns its full path, ready for Load.
    std::string PatternFile(const std::string& name, int width, int height) {
        return Folder.Write(name, graphics::WriteBmp(MakePattern(width, height)));
    }
    static graphics::TBitmap ReadBack(const std::vector<std::uint8_t>& bytes) {
        graphics::TBitmap b;
        graphics::ReadBmp(bytes.data(), bytes.size(), b);
        return b;
    }

    TempFolder Folder;
    std::string Answer;
    std::vector<ui::FileDialogRequest> Requests;
};

// What a failed load must leave alone: the picture on show, the unscaled copy and the window's
// size. Take reads pixel (1, 1), so a picture has to be loaded first.
struct Snapshot {
    int Width, Height, FullWidth, FullHeight, ClientWidth, ClientHeight;
    graphics::TColor Corner;
    static Snapshot Take() {
        const auto& shown = Form1->Image1->Picture();
        return {shown.Width(), shown.Height(), Form1->FullSizeBitmap->Width(), Form1->FullSizeBitmap->Height(),
                Form1->ClientWidth(), Form1->ClientHeight(), shown.Pixel(1, 1)};
    }
    // Compares field by field, so one expectation covers the whole state.
    bool operator==(const Snapshot&) const = default;
};

}  // namespace

TEST_F(LoadSaveTest, LoadingABitmapShowsItKeepsAnUnscaledCopyAndFitsTheWindow) {
    Load(PatternFile("tall.bmp", 320, 400));
    // The message is put together only when the check fails, and then Boxes has a first element.
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_FALSE(Requests[0].Save);
    EXPECT_EQ(Requests[0].Filter, "ロゴファイル(*.BMP;*.SYS)|*.BMP;*.SYS");
    const auto& shown = Form1->Image1->Picture();
    EXPECT_EQ(shown.Pixel(7, 300), PatternAt(7, 300));
    EXPECT_EQ(shown.Format(), graphics::PixelFormat::pf24bit);  // the file's own depth
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(7, 300), PatternAt(7, 300));
    EXPECT_EQ(Form1->ClientWidth(), 320 + 217);
    // The picture's 400 rows are fewer than the window's designed height of 424, so the height
    // stays. The width is the picture's 320 plus the 217 of the side panel.
    EXPECT_EQ(Form1->ClientHeight(), 424);

    // 600 rows are more than 424, so this time the window grows. The extension in mixed case must
    // be accepted as well.
    Load(PatternFile("LOGO.SyS", 150, 600));
    EXPECT_EQ(Form1->ClientWidth(), 150 + 217);
    EXPECT_EQ(Form1->ClientHeight(), 600);
    Load(PatternFile("low.Bmp", 60, 100));
    EXPECT_EQ(Form1->ClientHeight(), 600);  // never lower here
    EXPECT_EQ(Form1->Image1->Height(), 100);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LoadSaveTest, LoadingRepaintsTheCutoutAtOnceAndAgainAtTheNextTick) {
    // Uses up the repaint still due from creation, so what is seen below comes from the load.
    Form2->Timer1Timer(Form2->Timer1.get());
    Answer = PatternFile("p.bmp", 400, 300);
    // Load is not used here because it pumps messages: a timer tick among them could repaint and
    // overwrite LastLeft before it is checked.
    ui::Guarded([] { Form1->Button1->Click(); });
    const graphics::Rect r = Form2->CutoutRect();
    EXPECT_EQ(Form1->Image2->Picture().Pixel(0, 0), PatternAt(r.Left, r.Top));
    EXPECT_EQ(Form2->LastLeft, Form2->Left() - 1);  // so the next tick paints once more
}

TEST_F(LoadSaveTest, FailedLoadsShowTheirMessageAndChangeNothing) {
    Load(PatternFile("first.bmp", 300, 200));
    // Gives the failed loads something to spoil; with no picture on show, a wrongly cleared one
    // would go unnoticed.
    const Snapshot before = Snapshot::Take();
    std::vector<std::uint8_t> notBitmap = graphics::WriteBmp(MakePattern(8, 8));
    notBitmap[0] = 'X';
    std::vector<std::uint8_t> badPlanes = graphics::WriteBmp(MakePattern(8, 8));
    // Byte 26 is the low byte of the plane count: 14 bytes of file header plus 12 into the info
    // header. A valid bitmap has 1 there.
    badPlanes[26] = 2;
    const struct {
        std::string Name;
        std::vector<std::uint8_t> Bytes;
        bool Create;
        std::string Message;  // %s: the full path
    } cases[] = {
        {"notbmp.bmp", notBitmap, true, "ビットマップイメージが不正です."},
        {"planes.sys", badPlanes, true, "ビットマップイメージが不正です."},
        {"short.bmp", {'B', 'M', 1, 2}, true, "ストリームからの読み込みエラー."},
        {"missing.bmp", {}, false, "ファイル %s は開けません."},
        {"photo.gif", {'G', 'I', 'F', '8'}, true, "%s を読み込めるプラグインがありません."},
        {"archive.jpeg", {0xFF, 0xD8, 0xFF}, true, "%s を読み込めるプラグインがありません."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The boxes pile up over the cases, and each case expects exactly one.
        Boxes.clear();
        // For the missing file only the path is made up; nothing is written there.
        const std::string path = c.Create ? Folder.Write(c.Name, c.Bytes) : Folder.Path(c.Name);
        Load(path);
        std::string expected = c.Message;
        // Puts the path in place of the two characters %s. Messages without the mark stay as they
        // are.
        if (const size_t at = expected.find("%s"); at != std::string::npos) expected.replace(at, 2, path);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, expected);
        // Each case is held against the same first snapshot, so damage done by one load cannot
        // become the next one's starting point.
        EXPECT_EQ(Snapshot::Take(), before);
    }
}

TEST_F(LoadSaveTest, EmptyLogoFileEmptiesThePictureWithoutAnError) {
    Load(PatternFile("first.bmp", 300, 200));
    // A file of no bytes counts as no picture, unlike the four bytes of short.bmp, which are a
    // read error.
    Load(Folder.Write("empty.sys", {}));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Form1->Image1->Picture().Empty());
    EXPECT_TRUE(Form1->FullSizeBitmap->Empty());
    EXPECT_EQ(Form1->Image1->Width(), 300);  // the control keeps its size
}

TEST_F(LoadSaveTest, CancellingTheDialogsDoesNothing) {
    Answer.clear();
    Load("");
    SaveAs("");
    // Both dialogs did open, so the save command asks for a name even when no picture is loaded.
    EXPECT_EQ(Requests.size(), 2u);
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(Form1->Image1->Picture().Empty());
}

TEST_F(LoadSaveTest, SaveWritesJpegForJpgAndJpegPngForPngAndBmpOtherwise) {
    Load(PatternFile("p.bmp", 400, 300));
    const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8}, bmp = {'B', 'M'},
                                    png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The last extension decides and its case does not matter: "CUT4.Png" is a PNG, "cut.png.bmp"
    // a bitmap. An extension not listed, or none, falls back to BMP. Signature is a reference, so
    // the vectors above must outlive this table.
    const struct {
        const char* Name;
        const std::vector<std::uint8_t>& Signature;
    } cases[] = {{"cut.jpg", jpeg},   {"CUT2.JPG", jpeg}, {"cut.jpeg", jpeg},  {"Cut3.JPEG", jpeg},
                 {"cut.png", png},    {"CUT4.Png", png},  {"cut.png.bmp", bmp}, {"cut.bmp", bmp},
                 {"cut.jpe", bmp},    {"cut", bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SaveAs(Folder.Path(c.Name));
        ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
        const std::vector<std::uint8_t> bytes = Folder.Read(c.Name);
        // Keeps the comparison from reading past the end of a file shorter than its signature.
        ASSERT_GE(bytes.size(), c.Signature.size());
        EXPECT_TRUE(std::equal(c.Signature.begin(), c.Signature.end(), bytes.begin()));
    }
    ASSERT_FALSE(Requests.empty());
    EXPECT_TRUE(Requests.back().Save);
    EXPECT_EQ(Requests.back().Filter,
              "JPEGファイル(*.JPG)|*.JPG|ビットマップファイル(*.BMP)|*.BMP|PNG ファイル(*.PNG)|*.PNG");
    EXPECT_EQ(Requests.back().FilterIndex, 1);
    EXPECT_EQ(Requests.back().DefaultExt, "JPG");
}

TEST_F(LoadSaveTest, SavedBitmapHoldsTheCutoutPixelsAtTheWindowsSizeAndBlackOffThePicture) {
    Load(PatternFile("p.bmp", 400, 300));
    // Put the client area over picture pixel (250, 200): the right and lower parts lie off it.
    const POINT picture = Form1->Image1->ClientOrigin(), client = Form2->ClientOrigin();
    Form2->SetBounds(Form2->Left() + picture.x + 250 - client.x, Form2->Top() + picture.y + 200 - client.y,
                     Form2->Width(), Form2->Height());
    SaveAs(Folder.Path("a.bmp"));
    // A second save of the same cut-out must give the same bytes, so nothing in the file may
    // depend on the time or on the save before.
    SaveAs(Folder.Path("b.bmp"));
    const std::vector<std::uint8_t> a = Folder.Read("a.bmp"), b = Folder.Read("b.bmp");
    EXPECT_EQ(a, b);
    const graphics::TBitmap saved = ReadBack(a);
    // The file has the cut-out's full size although the picture covers only 400 - 250 = 150
    // columns and 300 - 200 = 100 rows of it.
    EXPECT_EQ(saved.Width(), 320);
    EXPECT_EQ(saved.Height(), 240);
    EXPECT_EQ(saved.Format(), Form1->Image2->Picture().Format());  // the display's depth
    EXPECT_EQ(saved.Pixel(0, 0), PatternAt(250, 200));
    // The last covered pixel: 250 + 149 = 399 and 200 + 99 = 299. Column 150 and row 100 are the
    // first black ones.
    EXPECT_EQ(saved.Pixel(149, 99), PatternAt(399, 299));
    EXPECT_EQ(saved.Pixel(150, 0), graphics::clBlack);
    EXPECT_EQ(saved.Pixel(0, 100), graphics::clBlack);
    EXPECT_EQ(saved.Pixel(319, 239), graphics::clBlack);
}

TEST_F(LoadSaveTest, FailedSavesLeaveExistingFilesAsTheyWere) {
    Load(PatternFile("p.bmp", 400, 300));
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    Folder.Write("keep.bmp", old);

    const std::string noFolder = Folder.Path("no-such-folder\\x.bmp");
    // The file cannot be created because its folder does not exist, and the message names the full
    // path.
    SaveAs(noFolder);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "ファイル " + noFolder + " を作成できません.");

    // A cut-out without client area writes nothing, not even an empty file.
    Boxes.clear();
    Form2->SetClientHeight(0);
    // The rest means nothing unless the client area really has no height, so this is made sure of
    // first.
    ASSERT_EQ(Form2->ClientHeight(), 0);
    SaveAs(Folder.Path("keep.bmp"));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "切り出し範囲の大きさが 0 です.");
    // The old bytes survive only if the size is checked before the file is opened for writing.
    EXPECT_EQ(Folder.Read("keep.bmp"), old);
}

// While a file dialog is open the cut-out and zoom windows take no input; after it they do,
// whether the user chose a file, cancelled or the dialog failed.
TEST_F(LoadSaveTest, FileDialogsKeepTheOtherWindowsStillOnEveryPath) {
    const std::string picture = PatternFile("p.bmp", 40, 30);
    SetActiveWindow(Form1->Handle());  // as after a click on its button; the dialog's owner
    for (ui::TButton* command : {Form1->Button1.get(), Form1->Button2.get()}) {
        for (const char* outcome : {"chosen", "cancelled", "failed"}) {
            SCOPED_TRACE(outcome);
            bool checked = false;
            ui::TheSeam().FileDialog = [&](const ui::FileDialogRequest& r) -> std::optional<std::string> {
                // Checked in here because this call is the time during which the dialog is open.
                EXPECT_FALSE(IsWindowEnabled(Form2->Handle()));
                EXPECT_FALSE(IsWindowEnabled(Form4->Handle()));
                checked = true;
                // The exception leaves through the command's own code, so the windows have to be
                // enabled again on the way out as well. Outcome is a plain char pointer; the
                // std::string makes this compare text rather than addresses.
                if (outcome == std::string("failed")) throw base::Exception("dialog failed");
                if (outcome == std::string("cancelled")) return std::nullopt;
                return r.Save ? Folder.Path("cut.bmp") : picture;
            };
            ui::Guarded([command] { command->Click(); });
            EXPECT_TRUE(checked);
            EXPECT_TRUE(IsWindowEnabled(Form2->Handle()));
            EXPECT_TRUE(IsWindowEnabled(Form4->Handle()));
            EXPECT_TRUE(IsWindowEnabled(Form1->Handle()));
        }
    }
}
