#include "FormsFixture.h"
#include "TempFolder.h"
#include "graphics/BmpWriter.h"
#include "graphics/Resample.h"
#include "graphics/Stretch.h"
#include "ui/FileDialogs.h"
#include "ui/Label.h"
#include "ui/Win.h"

#include <functional>

#include <commctrl.h>

namespace {

class ZoomTest : public FormsTest {
protected:
    // A picture as the load command leaves it: shown at 100 % and kept unscaled.
    static void Loaded(const graphics::TBitmap& picture) {
        Form1->Image1->Picture().Assign(picture);
        Form1->FullSizeBitmap->Assign(picture);
    }
    static void Slide(int percent) {
        ui::Guarded([percent] { Form4->TrackBar1->SetPosition(percent); });
    }
    static std::pair<int, int> Shown() { return {Form1->Image1->Shown().Width(), Form1->Image1->Shown().Height()}; }
    static std::pair<int, int> Control() { return {Form1->Image1->Width(), Form1->Image1->Height()}; }
    static std::pair<int, int> MainClient() { return {Form1->ClientWidth(), Form1->ClientHeight()}; }
};

}  // namespace

TEST_F(ZoomTest, ZoomWindowHasItsDesignedControls) {
    EXPECT_EQ(Form4->Label1->Text(), "倍率(100%)");
    EXPECT_EQ(Form4->TrackBar1->Position(), 100);
    EXPECT_EQ(SendMessageW(Form4->TrackBar1->Handle(), TBM_GETRANGEMIN, 0, 0), 10);
    EXPECT_EQ(SendMessageW(Form4->TrackBar1->Handle(), TBM_GETRANGEMAX, 0, 0), 200);
    EXPECT_EQ(SendMessageW(Form4->TrackBar1->Handle(), TBM_GETTHUMBLENGTH, 0, 0), 20);
    EXPECT_EQ(Form4->TrackBar1->Width(), 497);
    EXPECT_EQ(Form4->Button1->Text(), "100%に戻す");
    EXPECT_EQ(Form4->Button1->Left(), 424);
    // The smooth choice sits between the label and the button, off, and the window keeps its size.
    EXPECT_EQ(Form4->CheckBox1->Text(), "なめらか(&N)");
    EXPECT_FALSE(Form4->CheckBox1->Checked());
    EXPECT_GT(Form4->CheckBox1->Left(), Form4->Label1->Left() + Form4->Label1->Width());
    EXPECT_LE(Form4->CheckBox1->Left() + Form4->CheckBox1->Width(), Form4->Button1->Left());
    EXPECT_LE(Form4->CheckBox1->Top() + Form4->CheckBox1->Height(), Form4->TrackBar1->Top());
    EXPECT_EQ(Form4->ClientWidth(), 511);
    EXPECT_EQ(Form4->ClientHeight(), 53);
}

// The box chooses the resampler: every rescale away from 100 % resamples smoothly while it is
// on, a change of the box rescales at once, and at 100 % the picture stays the unscaled one.
TEST_F(ZoomTest, TheSmoothBoxResamplesEveryRescaleAndRescalesAtOnce) {
    graphics::TBitmap lines(graphics::PixelFormat::pf8bit);  // black and white lines in a palette
    lines.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    lines.SetSize(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) lines.Scanline(y)[x] = (x % 3 == 0 || y % 4 == 0) ? 0 : 1;
    Loaded(lines);
    const auto shows = [](const graphics::TBitmap& expected) {
        const graphics::TBitmap shown = ShownPicture();
        if (shown.Width() != expected.Width() || shown.Height() != expected.Height()) return false;
        for (int y = 0; y < shown.Height(); ++y)
            for (int x = 0; x < shown.Width(); ++x)
                if (shown.Pixel(x, y) != expected.Pixel(x, y)) return false;
        return true;
    };
    graphics::TBitmap nearest;
    nearest.SetSize(90, 60);
    graphics::StretchNearest(nearest, lines);

    Slide(30);
    EXPECT_TRUE(shows(nearest));
    ui::Guarded([] { Form4->CheckBox1->SetChecked(true); });  // at once, the slider unmoved
    EXPECT_TRUE(shows(graphics::ResampleLanczos(lines, 90, 60)));
    EXPECT_EQ(Form1->Image1->Shown().Format(), graphics::PixelFormat::pf24bit);
    Slide(75);
    EXPECT_TRUE(shows(graphics::ResampleLanczos(lines, 225, 150)));
    EXPECT_EQ(Control(), std::pair(225, 150));
    EXPECT_EQ(MainClient(), std::pair(225 + 217, 424));
    // The cut-out window shows what is displayed.
    EXPECT_EQ(Form1->Image2->Picture().Pixel(10, 10), ShownPicture().Pixel(
                                                         Form2->CutoutRect().Left + 10, Form2->CutoutRect().Top + 10));
    ui::Guarded([] { Form4->CheckBox1->SetChecked(false); });
    nearest.SetSize(225, 150);
    graphics::StretchNearest(nearest, lines);
    EXPECT_TRUE(shows(nearest));

    ui::Guarded([] { Form4->CheckBox1->SetChecked(true); });
    Form4->Button1->Click();
    EXPECT_EQ(Form1->Image1->Picture().Format(), graphics::PixelFormat::pf8bit);  // the unscaled picture
    EXPECT_EQ(Form1->Image1->Picture().ConstBits(), lines.ConstBits());
    EXPECT_TRUE(Form4->CheckBox1->Checked());
}

TEST_F(ZoomTest, MagnificationRescalesFromTheUnscaledPictureAndFitsTheMainWindow) {
    const struct {
        int Width, Height, Percent;
        std::pair<int, int> Picture, Client;
    } cases[] = {
        {320, 400, 50, {160, 200}, {377, 424}},
        {301, 201, 50, {150, 100}, {367, 424}},
        {300, 250, 200, {600, 500}, {817, 500}},
        {300, 600, 50, {150, 300}, {367, 424}},  // the height may shrink here, to 424
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + " at " + std::to_string(c.Percent));
        Slide(100);
        Loaded(MakePattern(c.Width, c.Height));
        Form1->SetClientHeight(std::max(424, c.Height));
        Slide(c.Percent);
        EXPECT_EQ(Shown(), c.Picture);
        EXPECT_EQ(Control(), c.Picture);
        EXPECT_EQ(MainClient(), c.Client);
        EXPECT_EQ(Form4->Label1->Text(), "倍率(" + std::to_string(c.Percent) + "%)");
        // Nearest neighbour: pixel (x, y) comes from (x·100/p, y·100/p), never blended.
        const graphics::TBitmap shown = ShownPicture();
        for (auto [x, y] : {std::pair{0, 0}, {c.Picture.first - 1, c.Picture.second - 1}, {7, 3}})
            EXPECT_EQ(shown.Pixel(x, y), PatternAt(x * 100 / c.Percent, y * 100 / c.Percent)) << x << "," << y;
        EXPECT_EQ(Form1->FullSizeBitmap->Width(), c.Width);  // never touched
    }
}

TEST_F(ZoomTest, HundredPercentIsAnExactCopyWithItsPalette) {
    graphics::TBitmap paletted(graphics::PixelFormat::pf8bit);
    paletted.SetPalette({{0, 0, 255, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}});
    paletted.SetSize(30, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) paletted.Scanline(y)[x] = static_cast<std::uint8_t>((x + 2 * y) % 3);
    Loaded(paletted);
    Slide(70);
    EXPECT_NE(Form1->Image1->Shown().Format(), graphics::PixelFormat::pf8bit);  // the display's
    Form4->Button1->Click();
    const auto& shown = Form1->Image1->Picture();
    EXPECT_EQ(Form4->TrackBar1->Position(), 100);
    EXPECT_EQ(Form4->Label1->Text(), "倍率(100%)");
    EXPECT_EQ(shown.Format(), graphics::PixelFormat::pf8bit);
    EXPECT_EQ(shown.Palette(), paletted.Palette());
    EXPECT_TRUE(std::equal(shown.Bits(), shown.Bits() + shown.BitsSize(), paletted.Bits()));
    EXPECT_EQ(Form1->Image2->Picture().Palette(), paletted.Palette());
}

TEST_F(ZoomTest, PicturesThatRoundToNothingKeepTheControlsLastSize) {
    Loaded(MakePattern(5, 5));
    Slide(10);
    EXPECT_EQ(Shown(), std::pair(0, 0));
    EXPECT_EQ(Control(), std::pair(5, 5));
    EXPECT_EQ(Form1->ClientWidth(), 5 + 217);

    Slide(100);
    Loaded(MakePattern(4, 4));
    const struct {
        int Percent;
        std::pair<int, int> Picture, Control;
    } steps[] = {{13, {1, 1}, {1, 1}}, {12, {0, 0}, {1, 1}}, {11, {0, 0}, {0, 0}}};
    for (const auto& s : steps) {
        Slide(s.Percent);
        EXPECT_EQ(Shown(), s.Picture) << s.Percent;
        EXPECT_EQ(Control(), s.Control) << s.Percent;
        EXPECT_EQ(Form1->ClientWidth(), s.Control.first + 217) << s.Percent;
    }
}

TEST_F(ZoomTest, BeforeAnyPictureTheSliderGivesAnEmptyPicture) {
    Slide(150);
    EXPECT_EQ(Shown(), std::pair(0, 0));
    EXPECT_EQ(Control(), std::pair(0, 0));
    EXPECT_EQ(MainClient(), std::pair(217, 424));
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(ZoomTest, ScrollNotificationsRunTheChangeEvenWithoutAChange) {
    Loaded(MakePattern(40, 30));
    SendMessageW(Form4->TrackBar1->Handle(), TBM_SETPOS, TRUE, 50);  // moved without an event
    EXPECT_EQ(Shown(), std::pair(40, 30));
    SendMessageW(Form4->Handle(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0),
                 reinterpret_cast<LPARAM>(Form4->TrackBar1->Handle()));
    EXPECT_EQ(Shown(), std::pair(20, 15));
    EXPECT_EQ(Form4->Label1->Text(), "倍率(50%)");
}

// A rescale that cannot be made fails with its message and changes nothing: the picture, the
// main window, and the slider and label, which go on telling the magnification on show.
TEST_F(ZoomTest, ARescaleTooLargeForTheProcessFailsAndKeepsThePicture) {
    graphics::TBitmap wide(graphics::PixelFormat::pf1bit);
    wide.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    wide.SetSize(40000, 10);  // 200 % would be 80,000 pixels wide
    Loaded(wide);
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "nearest");
        ui::Guarded([smooth] { Form4->CheckBox1->SetChecked(smooth); });
        Slide(150);
        const auto client = MainClient();
        const auto control = Control();
        Boxes.clear();
        Slide(200);
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, "システム リソースが足りません.");
        EXPECT_EQ(Form4->Label1->Text(), "倍率(150%)");
        EXPECT_EQ(Form4->TrackBar1->Position(), 150);
        EXPECT_EQ(Form4->CheckBox1->Checked(), smooth);
        EXPECT_EQ(Shown(), std::pair(60000, 15));
        EXPECT_EQ(Control(), control);
        EXPECT_EQ(Form1->FullSizeBitmap->Width(), 40000);
        EXPECT_EQ(MainClient(), client);
        // The next step works as ever.
        Slide(50);
        EXPECT_TRUE(Boxes.size() == 1u);
        EXPECT_EQ(Shown(), std::pair(20000, 5));
        EXPECT_EQ(Form4->Label1->Text(), "倍率(50%)");
    }
}

// A picture too large to hold at all (a bitmap whose header asks for 3 GB) fails with its
// message while another is shown zoomed: the zoomed picture, the main window, the slider and the
// label stay as they were, and the next step zooms the picture still shown.
TEST_F(ZoomTest, APictureTooLargeToHoldLeavesTheZoomedPictureAsItWas) {
    Loaded(MakePattern(400, 300));
    Slide(150);
    const auto client = MainClient();
    std::vector<std::uint8_t> header(54);
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    header[0] = 'B', header[1] = 'M';
    put(2, 54, 4), put(10, 54, 4), put(14, 40, 4), put(18, 32000, 4), put(22, 32000, 4), put(26, 1, 2), put(28, 24, 2);
    TempFolder folder;
    const std::string file = folder.Write("huge.bmp", header);
    ui::Guarded([&] { Form1->LoadPicture(file); });
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "システム リソースが足りません.");
    EXPECT_EQ(Shown(), std::pair(600, 450));
    EXPECT_EQ(Control(), std::pair(600, 450));
    EXPECT_EQ(MainClient(), client);
    EXPECT_EQ(Form1->FullSizeBitmap->Width(), 400);
    EXPECT_EQ(ShownPicture().Pixel(599, 449), PatternAt(399, 299));
    EXPECT_EQ(Form4->TrackBar1->Position(), 150);
    EXPECT_EQ(Form4->Label1->Text(), "倍率(150%)");
    Slide(50);
    EXPECT_EQ(Shown(), std::pair(200, 150));
}

// A paint makes only the part of the zoomed picture the system asks for (here one tile of the
// view's cache), and the screen shows the zoomed picture's pixels there.
TEST_F(ZoomTest, APaintMakesOnlyThePartItIsAskedFor) {
    Form1->Show();
    Loaded(MakePattern(2000, 1500));
    for (const bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "nearest");
        ui::Guarded([smooth] { Form4->CheckBox1->SetChecked(smooth); });
        Slide(150);
        Pump();
        const HWND image = Form1->Image1->Handle();
        graphics::ViewTiles& tiles = Form1->Image1->ShownTiles();
        tiles.SetView(tiles.View());  // what the paints so far made is forgotten
        ValidateRect(image, nullptr);
        const RECT part = {300, 200, 310, 210};
        InvalidateRect(image, &part, FALSE);
        UpdateWindow(image);
        const graphics::PixelFormat format = Form1->Image1->Shown().Format();
        EXPECT_EQ(tiles.HeldBytes(), graphics::TBitmap::StrideFor(graphics::ViewTiles::TileSide, format) *
                                         graphics::ViewTiles::TileSide);
        HDC dc = GetDC(image);
        const COLORREF onScreen = GetPixel(dc, 305, 205);
        ReleaseDC(image, dc);
        EXPECT_EQ(onScreen, ShownPicture().Pixel(305, 205));
    }
}

TEST_F(ZoomTest, ALoadShowsTheNewPictureAtFullSizeAndLeavesTheSlider) {
    Loaded(MakePattern(40, 30));
    Slide(50);
    TempFolder folder;
    const std::string file = folder.Write("new.bmp", graphics::WriteBmp(MakePattern(60, 50)));
    ui::TheSeam().FileDialog = [&](const ui::FileDialogRequest&) { return std::optional<std::string>(file); };
    ui::Guarded([] { Form1->Button1->Click(); });
    EXPECT_EQ(Shown(), std::pair(60, 50));
    EXPECT_EQ(Form4->TrackBar1->Position(), 50);
    EXPECT_EQ(Form4->Label1->Text(), "倍率(50%)");
}

// Each slider change repaints the cut-out window and the preview from the rescaled picture.
TEST_F(ZoomTest, TheCutoutFollowsEveryRescale) {
    Loaded(MakePattern(400, 300));
    Form2->FormPaint();
    for (int percent : {50, 150, 100}) {
        SCOPED_TRACE(percent);
        Slide(percent);
        const graphics::Rect r = Form2->CutoutRect();
        const graphics::TBitmap shown = ShownPicture();
        const graphics::TBitmap& preview = Form1->Image2->Picture();
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{37, 91}, std::pair{191, 143}}) {
            const int px = r.Left + x, py = r.Top + y;
            const bool inside = px >= 0 && py >= 0 && px < shown.Width() && py < shown.Height();
            EXPECT_EQ(preview.Pixel(x, y), inside ? shown.Pixel(px, py) : graphics::clBlack) << x << "," << y;
        }
        // What the window shows on screen is the same picture.
        HDC dc = GetDC(Form2->Handle());
        const COLORREF onScreen = GetPixel(dc, 37, 91);
        ReleaseDC(Form2->Handle(), dc);
        EXPECT_EQ(onScreen, preview.Pixel(37, 91));
    }
}

// Whatever sets the label's caption, the label takes the new text's width and has its pixels
// drawn again: a caption stored but not painted leaves the screen showing the old percentage.
TEST_F(ZoomTest, TheLabelFitsAndRepaintsWheneverItsCaptionChanges) {
    ui::TLabel& label = *Form4->Label1;
    const struct {
        const char* Path;
        std::function<void()> Change;
        const char* Caption;
    } cases[] = {
        {"the slider", [] { Slide(61); }, "倍率(61%)"},
        {"SetText", [&] { label.SetText("倍率(200%)"); }, "倍率(200%)"},
        {"SetWindowText", [&] { SetWindowTextW(label.Handle(), L"倍率(7%)"); }, "倍率(7%)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        label.SetText("倍率(100%) and some more text");
        UpdateWindow(Form4->Handle());
        UpdateWindow(label.Handle());
        ASSERT_FALSE(GetUpdateRect(label.Handle(), nullptr, FALSE));
        c.Change();
        EXPECT_EQ(label.Text(), c.Caption);
        EXPECT_TRUE(GetUpdateRect(label.Handle(), nullptr, FALSE)) << "no repaint is pending";
        HDC dc = GetDC(label.Handle());
        HGDIOBJ old = SelectObject(dc, ui::UiFont());
        const std::wstring text = ui::Wide(c.Caption);
        SIZE extent = {};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(label.Handle(), dc);
        EXPECT_EQ(label.Width(), extent.cx);
    }
}
