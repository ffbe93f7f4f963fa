// Saves that cut the shown JPEG file without decoding, through the real forms and the bundled
// JPEG plug-in.
#include "FormsFixture.h"
#include "TempFolder.h"
#include "graphics/JpegCrop.h"
#include "graphics/JpegWriter.h"
#include "ui/Files.h"
#include "ui/Win.h"

namespace {

class LosslessSaveTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // The bundled plug-in, built beside the program.
        wchar_t path[MAX_PATH * 4] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH * 4 - 1);
        std::wstring folder(path);
        folder.resize(folder.find_last_of(L'\\'));
        // 64-bit plug-ins are *.sph.
        const std::string name = sizeof(void*) == 8 ? "trjpeg.sph" : "trjpeg.spi";
        CopyFileW((folder + L"\\..\\..\\src\\" + ui::Wide(name)).c_str(), ui::Wide(Folder.Path(name)).c_str(), FALSE);
        ASSERT_EQ(Form1->SusiePlugIn->LoadPlugIns(Folder.Path(name)), 1);
        Photo = Folder.Write("photo.jpg", graphics::WriteJpeg(MakePattern(400, 300)));
        ui::Guarded([&] { Form1->LoadPicture(Photo); });
        ASSERT_EQ(Form1->Image1->Picture().Width(), 400);
    }
    // Moves the cut-out window so that its top left lies over picture pixel (x, y).
    static void PlaceCutout(int x, int y) {
        const graphics::Rect r = Form2->CutoutRect();
        Form2->SetBounds(Form2->Left() + x - r.Left, Form2->Top() + y - r.Top, Form2->Width(), Form2->Height());
        Pump();
    }
    std::vector<std::uint8_t> Saved(const std::string& name) {
        ui::Guarded([&] { Form1->SaveCutout(Folder.Path(name)); });
        return ui::ReadWholeFile(Folder.Path(name));
    }
    std::vector<std::uint8_t> LosslessCrop() const {
        const std::vector<std::uint8_t> file = ui::ReadWholeFile(Photo);
        return graphics::CropJpegLossless(file.data(), file.size(), Form2->CutoutRect());
    }
    static bool NoteSays(const std::string& text) {
        return FindWindowW(L"TrapellaControl", ui::Wide(text).c_str()) != nullptr;
    }

public:
    TempFolder Folder;
    std::string Photo;
};

}  // namespace

TEST_F(LosslessSaveTest, OnTheGridAt100PercentTheSaveIsTheFilesOwnCut) {
    PlaceCutout(48, 32);
    EXPECT_EQ(Saved("cut.jpg"), LosslessCrop());
    EXPECT_TRUE(NoteSays("無劣化で保存しました: cut.jpg"));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(LosslessSaveTest, EverythingElseIsEncodedFromThePictureOnShow) {
    const struct {
        const char* Name;
        std::function<void(LosslessSaveTest&)> Set;
        const char* File;
    } cases[] = {
        {"one pixel off the grid", [](LosslessSaveTest&) { PlaceCutout(49, 32); }, "off.jpg"},
        {"zoomed", [](LosslessSaveTest&) { PlaceCutout(48, 32); ui::Guarded([] { Form4->TrackBar1->SetPosition(50); }); }, "zoomed.jpg"},
        {"partly outside", [](LosslessSaveTest&) { PlaceCutout(160, 96); }, "outside.jpg"},
        {"the file changed since it was loaded",
         [](LosslessSaveTest& t) {
             PlaceCutout(48, 32);
             t.Folder.Write("photo.jpg", graphics::WriteJpeg(MakePattern(400, 300)));  // same size, new time
             HANDLE f = CreateFileW(ui::Wide(t.Photo).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
             FILETIME later = {0x12345678, 0x01DA0000};
             SetFileTime(f, nullptr, nullptr, &later);
             CloseHandle(f);
         },
         "changed.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ui::Guarded([] { Form4->TrackBar1->SetPosition(100); });
        ui::Guarded([&] { Form1->LoadPicture(Photo); });
        c.Set(*this);
        const std::vector<std::uint8_t> expected = graphics::WriteJpeg(Form2->Capture());
        EXPECT_EQ(Saved(c.File), expected);
        EXPECT_FALSE(NoteSays(std::string("無劣化で保存しました: ") + c.File));
    }
    // On the grid but saved as PNG: a PNG.
    ui::Guarded([] { Form4->TrackBar1->SetPosition(100); });
    ui::Guarded([&] { Form1->LoadPicture(Photo); });
    PlaceCutout(48, 32);
    const std::vector<std::uint8_t> png = Saved("cut.png");
    ASSERT_GE(png.size(), 4u);
    EXPECT_EQ(png[1], 'P');
}

TEST_F(LosslessSaveTest, QuickSaveCutsLosslesslyToo) {
    PlaceCutout(48, 32);
    Saved("first.jpg");
    Form1->LastSaveName = Folder.Path("first.jpg");  // as a save through the dialog leaves it
    ui::Guarded([] { Form1->QuickSave(); });
    EXPECT_EQ(ui::ReadWholeFile(Folder.Path("photo_320x240.jpg")), LosslessCrop());
    EXPECT_TRUE(NoteSays("無劣化で保存しました: photo_320x240.jpg"));
}

TEST_F(LosslessSaveTest, TheSnapKeepsTheCutoutOnTheGrid) {
    PlaceCutout(37, 21);
    const std::string caption = Form2->Text();
    ui::Guarded([] { Form2->JPEG1->Click(); });
    EXPECT_TRUE(Form2->JPEG1->Checked);
    EXPECT_EQ(Form2->CutoutRect().Left, 32);  // at once, to the nearest grid point
    EXPECT_EQ(Form2->CutoutRect().Top, 16);
    Press(Form2->Handle(), VK_RIGHT);
    EXPECT_EQ(Form2->CutoutRect().Left, 48);
    Press(Form2->Handle(), VK_DOWN, false, true);  // Shift: ten grid steps
    EXPECT_EQ(Form2->CutoutRect().Top, 176);
    EXPECT_EQ(Form2->Text(), caption);  // the snap says nothing in the caption
    // Zoomed, the snap rests: arrows move by a pixel.
    ui::Guarded([] { Form4->TrackBar1->SetPosition(50); });
    Press(Form2->Handle(), VK_LEFT);
    EXPECT_EQ(Form2->CutoutRect().Left, 47);
    // Off again: a pixel at 100 % too.
    ui::Guarded([] { Form4->TrackBar1->SetPosition(100); });
    ui::Guarded([] { Form2->JPEG1->Click(); });
    EXPECT_FALSE(Form2->JPEG1->Checked);
    Press(Form2->Handle(), VK_RIGHT);
    EXPECT_EQ(Form2->CutoutRect().Left, 48);
}
