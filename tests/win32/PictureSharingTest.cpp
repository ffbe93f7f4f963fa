// The main window holds a loaded picture once: the displayed picture and FullSizeBitmap share
// one pixel block after a load and at every magnification, which shows a view of it, not a copy.
#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

// Loads a picture through the main form and compares the raw pixel addresses of Image1's picture
// and FullSizeBitmap, so a copy fails even where its colours are equal. Load and Zoom both pump
// messages before a test looks at the result. One test follows a bitmap file through two
// magnifications, the other a picture decoded by a plug-in.
class PictureSharingTest : public FormsTest {
protected:
    void Load(const std::string& path) {
        ui::Guarded([&] { Form1->LoadPicture(path); });
        Pump();
    }
    void Zoom(int percent) {
        Form4->TrackBar1->SetPosition(percent);
        Pump();
    }
    static const std::uint8_t* Shown() { return Form1->Image1->Picture().ConstBits(); }
    static const std::uint8_t* Full() { return Form1->FullSizeBitmap->ConstBits(); }

    TempFolder Folder;
};

}  // namespace

TEST_F(PictureSharingTest, OnePixelBlockAfterALoadAndAtEveryMagnification) {
    Load(Folder.Write("pattern.bmp", graphics::WriteBmp(MakePattern(300, 200))));
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
    // Without this, two null pointers would pass the comparison below as shared.
    ASSERT_NE(Shown(), nullptr);
    EXPECT_EQ(Shown(), Full());

    Zoom(50);
    EXPECT_EQ(Shown(), Full());
    EXPECT_TRUE(Form1->Image1->ShowsView());
    EXPECT_EQ(Form1->Image1->Shown().Width(), 150);
    // Kept to show that going back to 100 percent uses the same block and does not allocate a new
    // one.
    const std::uint8_t* full = Full();
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(299, 199), PatternAt(299, 199)) << "the rescale left the original alone";

    Zoom(100);
    EXPECT_EQ(Shown(), Full());
    EXPECT_FALSE(Form1->Image1->ShowsView());
    EXPECT_EQ(Full(), full);
    EXPECT_EQ(Form1->Image1->Picture().Pixel(299, 199), PatternAt(299, 199));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(PictureSharingTest, APictureFromAPluginIsSharedToo) {
    CopyPlugin(Folder, "tgood.spi");
    ASSERT_EQ(Form1->SusiePlugIn->LoadPlugIns(Folder.Path("tgood.spi")), 1);
    // Red stays within a byte: the last column, 19, gives 9 * 19 = 171.
    const auto colour = [](int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(9 * x), static_cast<std::uint8_t>(y), 7); };
    Load(Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 20, 10, 0, colour)));
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
    EXPECT_EQ(Form1->Image1->Picture().Width(), 20);
    EXPECT_EQ(Shown(), Full());
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(19, 9), graphics::MakeColor(9 * 19, 9, 7));
}
