/*
 * Checks which picture pixels the cut-out window takes and when it paints them again. The tests
 * put Form2 over the picture in Form1, trigger a paint by a direct call, a menu item, a timer tick
 * or a window message, and compare single pixels with PatternAt. The results are read from a
 * target bitmap, from the preview in Form1's Image2, or from the screen. Expected positions follow
 * from one sum: cut-out corner plus offset in the target.
 */
#include "FormsFixture.h"
#include "ui/Menu.h"

namespace {

// Puts the cut-out window's client area over the picture's pixel (x, y).
void PlaceCutoutOver(int x, int y) {
    // The gap between the two client origins is how far the window has to travel. Adding it to the
    // outer position works whatever the frame's thickness: with the client area over picture x 40
    // and x = 10, Left drops by 30.
    const POINT picture = Form1->Image1->ClientOrigin();
    const POINT client = Form2->ClientOrigin();
    Form2->SetBounds(Form2->Left() + picture.x + x - client.x, Form2->Top() + picture.y + y - client.y,
                     Form2->Width(), Form2->Height());
}

bool IsBlack(const graphics::TBitmap& b, int x, int y) { return b.Pixel(x, y) == graphics::clBlack; }

}  // namespace

TEST_F(FormsTest, CutoutWindowStartsBesideTheMainWindowWithItsReferenceSize) {
    EXPECT_EQ(Form2->Left(), Form1->Left() + 32);
    EXPECT_EQ(Form2->Top(), Form1->Top() + 32);
    EXPECT_EQ(Form2->RefWidth, 320);
    EXPECT_EQ(Form2->RefHeight, 240);
    EXPECT_EQ(Form2->Timer1->Interval(), 100u);
    EXPECT_TRUE(Form2->Timer1->Enabled());
}

TEST_F(FormsTest, CutoutAndPreviewAreBlackBeforeAnyPicture) {
    graphics::TBitmap target;
    target.SetSize(320, 240);
    // A colour other than black, so a black pixel found later was really painted.
    target.FillRect({0, 0, 320, 240}, graphics::MakeColor(1, 2, 3));
    Form2->PaintCutout(target);
    const graphics::TBitmap& preview = Form1->Image2->Picture();
    EXPECT_EQ(preview.Width(), 192);
    EXPECT_EQ(preview.Height(), 144);
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) EXPECT_TRUE(IsBlack(target, x, y));
    for (auto [x, y] : {std::pair{0, 0}, {191, 143}}) EXPECT_TRUE(IsBlack(preview, x, y));
}

TEST_F(FormsTest, CutoutShowsThePixelsUnderItsClientAreaAndBlackOffThePicture) {
    Form1->Image1->Picture().Assign(MakePattern(400, 300));
    graphics::TBitmap target;
    target.SetSize(320, 240);

    PlaceCutoutOver(10, 20);
    // Right and Bottom lie one past the last pixel: 10 + 320 = 330 and 20 + 240 = 260, so target
    // pixel (319, 239) shows picture pixel (329, 259).
    EXPECT_EQ(Form2->CutoutRect(), (graphics::Rect{10, 20, 330, 260}));
    Form2->PaintCutout(target);
    EXPECT_EQ(target.Pixel(0, 0), PatternAt(10, 20));
    EXPECT_EQ(target.Pixel(319, 239), PatternAt(329, 259));
    // The preview is cropped, not shrunk: its last pixel (191, 143) is 10 + 191 = 201 and 20 + 143
    // = 163 in the picture.
    EXPECT_EQ(Form1->Image2->Picture().Pixel(191, 143), PatternAt(201, 163));

    PlaceCutoutOver(200, 150);  // half off to the right and below
    Form2->PaintCutout(target);
    // The picture's last pixel: 200 + 199 = 399 and 150 + 149 = 299. One step further in either
    // direction is off it.
    EXPECT_EQ(target.Pixel(199, 149), PatternAt(399, 299));
    EXPECT_TRUE(IsBlack(target, 200, 0));
    EXPECT_TRUE(IsBlack(target, 0, 150));

    // The right edge comes to -400 + 320 = -80. The target still holds the last paint's pixels, so
    // black at (0, 0) shows they were overwritten.
    PlaceCutoutOver(-400, 10);  // fully off
    Form2->PaintCutout(target);
    EXPECT_TRUE(IsBlack(target, 0, 0));
    EXPECT_TRUE(IsBlack(target, 319, 239));
}

TEST_F(FormsTest, SmallCutoutLeavesBlackBandsInThePreview) {
    Form1->Image1->Picture().Assign(MakePattern(400, 300));
    Form2->SetClientWidth(160);
    Form2->SetClientHeight(120);
    PlaceCutoutOver(5, 6);
    Form2->REPAINT1->Click();
    const graphics::TBitmap& preview = Form1->Image2->Picture();
    EXPECT_EQ(preview.Pixel(159, 119), PatternAt(164, 125));
    EXPECT_TRUE(IsBlack(preview, 160, 0));    // band 32 pixels wide on the right
    EXPECT_TRUE(IsBlack(preview, 191, 119));
    EXPECT_TRUE(IsBlack(preview, 0, 120));    // band 24 pixels high below
    EXPECT_TRUE(IsBlack(preview, 159, 143));
}

TEST_F(FormsTest, CutoutFollowsTheScrolledPictureNotTheWindowPositions) {
    Form1->Show();
    Form1->Image1->Picture().Assign(MakePattern(1000, 700));
    Pump();
    SendMessageW(Form1->Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    SendMessageW(Form1->Handle(), WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // One scroll step is 8 pixels; with the 32 between the windows it gives the 40 expected below.
    ASSERT_EQ(Form1->Image1->Left(), -8);
    // Outer positions 32 apart, as at start: the client area lies over picture pixel (40, 40).
    Form2->SetBounds(Form1->Left() + 32, Form1->Top() + 32, Form2->Width(), Form2->Height());
    graphics::TBitmap target;
    target.SetSize(Form2->ClientWidth(), Form2->ClientHeight());
    Form2->PaintCutout(target);
    EXPECT_EQ(Form2->CutoutRect().Left, 40);
    EXPECT_EQ(target.Pixel(0, 0), PatternAt(40, 40));
}

TEST_F(FormsTest, TimerRepaintsOnlyAfterAMoveNotPaintedYet) {
    // Ticks come from the test alone: on a busy machine a real one may have come already.
    Form2->Timer1->SetEnabled(false);
    Form2->LastLeft = Form2->LastTop = 0;  // as at creation
    int paints = 0;
    graphics::TBitmap& preview = Form1->Image2->Picture();
    Form2->PaintCutout(preview);  // makes the preview picture
    // The old handler is kept and called from the new one, so counting paints does not stop the
    // preview from being redrawn.
    auto redraw = preview.OnChange;
    preview.OnChange = [&] {
        ++paints;
        redraw();
    };
    // Asks only whether the count rose, so a paint that raises OnChange several times still passes
    // as one.
    const auto ticksPaint = [&] {
        const int before = paints;
        Form2->Timer1Timer(Form2->Timer1.get());
        return paints > before;
    };
    EXPECT_TRUE(ticksPaint());   // the first tick after creation
    EXPECT_FALSE(ticksPaint());  // nothing moved
    const int before = paints;
    Form2->SetLeft(Form2->Left() + 5);  // its move message repaints at once
    EXPECT_GT(paints, before);
    EXPECT_EQ(Form2->LastLeft, Form2->Left());
    // The move's own repaint has stored the new position, which leaves the tick nothing to do.
    EXPECT_FALSE(ticksPaint());
    Form1->SetTop(Form1->Top() + 3);  // other pixels now lie under the cut-out
    EXPECT_TRUE(ticksPaint());
    Form2->LastLeft -= 1;  // what a load does to force one more repaint
    EXPECT_TRUE(ticksPaint());
}

TEST_F(FormsTest, RightClickOpensTheContextMenuWhoseFirstItemRepaints) {
    const auto& items = Form2->PopupMenu1->Items();
    // Stops the test here on an empty menu, since items[0] is read next.
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0]->Caption, "再描画");
    std::vector<POINT> opened;
    // Stands in for the open menu: it notes where the menu was asked for and returns the index of
    // the chosen item.
    ui::TheSeam().Popup = [&](ui::TPopupMenu& menu, int x, int y) {
        EXPECT_EQ(&menu, Form2->PopupMenu1.get());
        opened.push_back(POINT{x, y});
        return 0;  // "再描画"
    };
    Form1->Image1->Picture().Assign(MakePattern(400, 300));
    // WM_CONTEXTMENU carries screen coordinates, and the menu is expected at exactly that point.
    SendMessageW(Form2->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(Form2->Handle()), MAKELPARAM(300, 200));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].x, 300);
    EXPECT_EQ(opened[0].y, 200);
    const graphics::Rect r = Form2->CutoutRect();
    EXPECT_EQ(Form1->Image2->Picture().Pixel(0, 0), PatternAt(r.Left, r.Top));
}

TEST_F(FormsTest, WindowPaintShowsTheCutoutOnScreen) {
    Form1->Image1->Picture().Assign(MakePattern(400, 300));
    Form1->Show();
    Form4->Hide();  // keep the zoom window from covering the cut-out window
    // GetPixel reads what is on the screen, so no other window may lie over the cut-out. The zeros
    // are ignored because of the two flags.
    SetWindowPos(Form2->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    PlaceCutoutOver(250, 200);
    Pump();
    Form2->FormPaint();
    HDC dc = GetDC(Form2->Handle());
    const COLORREF onPicture = GetPixel(dc, 10, 10);
    // The picture ends at client x 400 - 250 = 150 and y 300 - 200 = 100, so (200, 150) is beyond
    // it both ways.
    const COLORREF offPicture = GetPixel(dc, 200, 150);
    ReleaseDC(Form2->Handle(), dc);
    EXPECT_EQ(onPicture, PatternAt(260, 210));
    EXPECT_EQ(offPicture, graphics::clBlack);
}
