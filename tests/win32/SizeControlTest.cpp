/*
 * Drives the cut-out window's size through its popup menu, the size dialog and frame drags, then
 * checks its client size, reference pair and caption. RefWidth and RefHeight are the state that
 * links the steps: a preset or an accepted free size replaces them with the new client size, while
 * a drag only reads them to turn its height into a width. The dialog's answer has to be installed
 * before the menu item is chosen, because the dialog is answered while that click is still
 * running.
 */
#include "FormsFixture.h"
#include "cutout/SizeRule.h"
#include "ui/Menu.h"

namespace {

class SizeControlTest : public FormsTest {
protected:
    // Answers the size dialog as a user typing two texts and pressing "決定".
    void AnswerSizeDialog(const std::string& width, const std::string& height) {
        // The texts are captured by copy, so they outlive this call and the answer stays in force
        // until another is installed. The boxes are read before they are overwritten, which makes
        // ShownTexts what the dialog was filled with and not what was typed.
        ui::TheSeam().ShowModal = [=, this](ui::TForm& form) {
            ASSERT_EQ(&form, Form3);
            ShownTexts = {Form3->Edit1->Text(), Form3->Edit2->Text()};
            Form3->Edit1->SetText(width);
            Form3->Edit2->SetText(height);
            Form3->Button1->Click();
        };
    }
    static void Choose(ui::TMenuItem* item) {
        ui::Guarded([item] { item->Click(); });
    }
    // What the user does by dragging the frame: a new outer height.
    static void DragFrameToClientHeight(int clientHeight) {
        // SetWindowPos takes outer sizes, so the frame's share, outer height minus client height,
        // is added to the height wanted. The outer width is passed unchanged; any new width after
        // the call is the window's own correction to the ratio.
        SetWindowPos(Form2->Handle(), nullptr, 0, 0, Form2->Width(), Form2->Height() - Form2->ClientHeight() + clientHeight,
                     SWP_NOMOVE | SWP_NOZORDER);
    }
    static std::pair<int, int> Client() { return {Form2->ClientWidth(), Form2->ClientHeight()}; }
    static std::pair<int, int> Reference() { return {Form2->RefWidth, Form2->RefHeight}; }
    std::pair<std::string, std::string> ShownTexts;
};

}  // namespace

TEST_F(SizeControlTest, ContextMenuHoldsItsItemsInOrder) {
    std::vector<std::string> captions;
    for (const auto& item : Form2->PopupMenu1->Items()) captions.push_back(item->Caption);
    // The designed items first, in their designed places; the snap after them, behind a
    // separator of its own.
    EXPECT_EQ(captions, (std::vector<std::string>{"再描画", "-", "160x120", "320x240", "640x480", "自由サイズ", "-",
                                                  "JPEG の格子に合わせる"}));
}

TEST_F(SizeControlTest, CaptionShowsTheSizeFromTheFirstResizeOn) {
    EXPECT_EQ(Form2->Caption(), "切り出しウィンドウ");
    Choose(Form2->N320x2401);  // the size it has: no resize, no new caption
    EXPECT_EQ(Form2->Caption(), "切り出しウィンドウ");
    Choose(Form2->N640x4801);
    EXPECT_EQ(Client(), std::pair(640, 480));
    EXPECT_EQ(Reference(), std::pair(640, 480));
    EXPECT_EQ(Form2->Caption(), "切り出し範囲(640,480)");
}

TEST_F(SizeControlTest, PresetsFollowTheReferenceRatioThatWasInForce) {
    // A preset keeps its height and takes its width from the ratio: 320x240 at 200:100 gives 240 *
    // 200 / 100 = 480 wide, and 160x120 at 300:300 gives 120.
    const struct {
        const char* Name;
        std::pair<int, int> Reference;
        ui::TMenuItem* TForm2::*Item;
        std::pair<int, int> Expected;
    } cases[] = {
        {"160 from 4:3", {320, 240}, &TForm2::N160x1201, {160, 120}},
        {"640 from 4:3", {320, 240}, &TForm2::N640x4801, {640, 480}},
        {"320 from 2:1", {200, 100}, &TForm2::N320x2401, {480, 240}},
        {"160 from 1:1", {300, 300}, &TForm2::N160x1201, {120, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Set anew for each case, since the previous command left its own result as the reference.
        Form2->RefWidth = c.Reference.first;
        Form2->RefHeight = c.Reference.second;
        Choose(Form2->*c.Item);
        EXPECT_EQ(Client(), c.Expected);
        EXPECT_EQ(Reference(), c.Expected);
    }
}

TEST_F(SizeControlTest, FreeSizeComesOutAsTypedAndGovernsLaterDrags) {
    AnswerSizeDialog("200", "100");
    Choose(Form2->N2);
    EXPECT_EQ(ShownTexts, (std::pair<std::string, std::string>("320", "240")));  // filled before showing
    EXPECT_EQ(Client(), std::pair(200, 100));
    EXPECT_EQ(Reference(), std::pair(200, 100));
    EXPECT_EQ(Form2->Caption(), "切り出し範囲(200,100)");

    // Only the height is asked for; the 200:100 reference makes the width 150 * 200 / 100 = 300.
    DragFrameToClientHeight(150);
    EXPECT_EQ(Client(), std::pair(300, 150));
    EXPECT_EQ(Reference(), std::pair(200, 100));  // drags don't change the reference

    Choose(Form2->N320x2401);
    EXPECT_EQ(Client(), std::pair(480, 240));
    EXPECT_EQ(Reference(), std::pair(480, 240));
    // The dialog's boxes keep the texts typed last until the next showing fills them.
    EXPECT_EQ(Form3->Edit1->Text(), "200");
}

TEST_F(SizeControlTest, DraggedWidthRoundsHalvesToEven) {
    Form2->RefWidth = 3;
    Form2->RefHeight = 2;
    // The row for 203 tells this rounding from rounding halves up, which would give 305; the row
    // for 201 tells it from cutting the fraction off, which would give 301.
    const struct {
        int Height, Width;
    } cases[] = {{201, 302}, {203, 304}, {200, 300}};  // 301.5 -> 302, 304.5 -> 304
    for (const auto& c : cases) {
        DragFrameToClientHeight(c.Height);
        EXPECT_EQ(Client(), std::pair(c.Width, c.Height));
    }
}

// The caption's minimum width must not bend the ratio: small cut-outs keep it too, whether a
// drag, another program or a size command asks for them.
TEST_F(SizeControlTest, SmallSizesKeepTheRatio) {
    AnswerSizeDialog("200", "100");
    Choose(Form2->N2);
    // The steps run on one window, so the last row also shows that the ratio survives a height of
    // 1 and grows back to 200x100.
    const struct {
        int Height, Width;
    } drags[] = {{50, 100}, {20, 40}, {1, 2}, {100, 200}};
    for (const auto& c : drags) {
        DragFrameToClientHeight(c.Height);
        EXPECT_EQ(Client(), std::pair(c.Width, c.Height));
        EXPECT_EQ(Form2->Caption(), cutout::SizeCaption(c.Width, c.Height));
    }
    AnswerSizeDialog("30", "40");
    Choose(Form2->N2);
    EXPECT_EQ(Client(), std::pair(30, 40));
    EXPECT_EQ(Reference(), std::pair(30, 40));
}

TEST_F(SizeControlTest, SizeDialogTextsAreReadLeniently) {
    // Reading stops at the first character that is no digit, and a leading blank is skipped.
    AnswerSizeDialog("250abc", " 125");
    Choose(Form2->N2);
    EXPECT_EQ(Client(), std::pair(250, 125));
    // Both prefixes mean hexadecimal: 12C is 256 + 32 + 12 = 300, and 96 is 144 + 6 = 150.
    AnswerSizeDialog("$12C", "0x96");
    Choose(Form2->N2);
    EXPECT_EQ(Client(), std::pair(300, 150));
}

TEST_F(SizeControlTest, SizesBelowOneChangeNothingAndShowNoError) {
    // One bad text rejects the pair: "200" with an empty height must not change the width either.
    const std::pair<std::string, std::string> typed[] = {{"0", "100"}, {"200", ""}, {"abc", "x"}, {"-50", "-50"}};
    for (const auto& [width, height] : typed) {
        SCOPED_TRACE(width + "," + height);
        AnswerSizeDialog(width, height);
        Choose(Form2->N2);
        EXPECT_EQ(Client(), std::pair(320, 240));
        EXPECT_EQ(Reference(), std::pair(320, 240));
        DragFrameToClientHeight(120);  // the ratio still works afterwards
        EXPECT_EQ(Client(), std::pair(160, 120));
        // Back to 320x240, the size the next pair's checks expect to find unchanged.
        DragFrameToClientHeight(240);
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SizeControlTest, MainWindowsThirdButtonOpensTheMenuFromItsOuterPosition) {
    std::vector<POINT> opened;
    // Stands in for the user's pick: the index returned is the item chosen. The item is found by
    // its pointer, so its place in the menu may change.
    ui::TheSeam().Popup = [&](ui::TPopupMenu& menu, int x, int y) {
        EXPECT_EQ(&menu, Form2->PopupMenu1.get());
        opened.push_back(POINT{x, y});
        const auto& items = menu.Items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].get() == Form2->N640x4801) return static_cast<int>(i);  // "640x480"
        return -1;
    };
    Form1->Button3->Click();
    ASSERT_EQ(opened.size(), 1u);
    // Left and Top are the outer position, so no frame or caption height is added: the menu opens
    // 391 + 24 = 415 to the right and 232 down.
    EXPECT_EQ(opened[0].x, Form1->Left() + (608 - 217) + 24);
    EXPECT_EQ(opened[0].y, Form1->Top() + 0 + 232);
    EXPECT_EQ(Client(), std::pair(640, 480));
}
