/*
 * Drives the program's own forms and a throwing test form, then checks what Windows and the
 * controls report: frames, layout, error boxes, painting, link labels, scrolling and closing.
 * Input is sent with SendMessageW, which runs the window procedure before it returns, so those
 * results can be checked on the next line. Work that waits in the message queue, such as painting,
 * needs Pump first. Message boxes and shell calls are read back from Boxes and ShellCalls, which
 * tests clear or count from empty.
 */
#include <stdexcept>

#include "FormsFixture.h"
#include "base/Exception.h"

namespace {

// One row of expectations for a form. Get is a plain function pointer, filled by a captureless
// lambda, so the form global is read when the row is checked. The sizes are those of the client
// area, without the frame.
struct DesignedWindow {
    const char* Name;
    ui::TForm* (*Get)();
    std::string Caption;
    int ClientWidth, ClientHeight;
    bool SystemMenu, Sizeable, OnTop, ShownAtStart;
};

// Asked of the window at each call, so bits that change while it lives, such as those of the
// scroll bars, are seen as they stand.
LONG_PTR Style(ui::TForm* f) { return GetWindowLongPtrW(f->Handle(), GWL_STYLE); }
LONG_PTR ExStyle(ui::TForm* f) { return GetWindowLongPtrW(f->Handle(), GWL_EXSTYLE); }

}  // namespace

TEST_F(FormsTest, FourWindowsHaveTheirDesignedFramesCaptionsAndSizes) {
    const DesignedWindow windows[] = {
        {"main", [] { return static_cast<ui::TForm*>(Form1); }, "Trapella", 608, 424, true, true, false, false},
        {"cut-out", [] { return static_cast<ui::TForm*>(Form2); }, "切り出しウィンドウ", 320, 240, false, true, true, true},
        {"size", [] { return static_cast<ui::TForm*>(Form3); }, "画像サイズ", 121, 86, false, false, false, false},
        {"zoom", [] { return static_cast<ui::TForm*>(Form4); }, "倍率", 511, 53, false, false, true, true},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.Name);
        ui::TForm* form = w.Get();
        EXPECT_EQ(form->Caption(), w.Caption);
        EXPECT_EQ(form->ClientWidth(), w.ClientWidth);
        EXPECT_EQ(form->ClientHeight(), w.ClientHeight);
        EXPECT_EQ((Style(form) & WS_SYSMENU) != 0, w.SystemMenu);
        EXPECT_EQ((Style(form) & WS_THICKFRAME) != 0, w.Sizeable);
        EXPECT_EQ((ExStyle(form) & WS_EX_TOPMOST) != 0, w.OnTop);
        EXPECT_EQ(form->Visible(), w.ShownAtStart);  // the main form is shown by the loop
    }
    // With Windows' classic frame metrics the designed outer sizes follow.
    EXPECT_EQ(Form1->Width(), 616);
    EXPECT_EQ(Form1->Height(), 451);
    // Both sizeable forms gain the same frame, 8 across and 27 down: 608 + 8 = 616 and 424 + 27 =
    // 451 above, 320 + 8 = 328 and 240 + 27 = 267 here.
    EXPECT_EQ(Form2->Width(), 328);
    EXPECT_EQ(Form2->Height(), 267);
    EXPECT_NE(ExStyle(Form4) & WS_EX_DLGMODALFRAME, 0);
    EXPECT_EQ(ui::Application->MainForm, Form1);
}

TEST_F(FormsTest, SizeDialogIsCentredOnTheScreen) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Halving drops the remainder of an odd size, so the two middles may differ by a pixel on a
    // correctly centred form.
    EXPECT_NEAR(Form3->Left() + Form3->Width() / 2, screenW / 2, 1);
    EXPECT_NEAR(Form3->Top() + Form3->Height() / 2, screenH / 2, 1);
}

TEST_F(FormsTest, MainWindowLaysOutItsSidePanel) {
    // The panel takes the right end of the client area over its full height: 608 - 217 = 391.
    EXPECT_EQ(Form1->PanelEx1->Left(), 608 - 217);
    EXPECT_EQ(Form1->PanelEx1->Width(), 217);
    EXPECT_EQ(Form1->PanelEx1->Height(), 424);
    EXPECT_EQ(Form1->Image2->Left(), 16);
    EXPECT_EQ(Form1->Image2->Width(), 192);
    EXPECT_EQ(Form1->Image2->Height(), 144);
    EXPECT_EQ(Form1->Button1->Text(), "画像の読み込み");
    EXPECT_EQ(Form1->Button2->Text(), "画像の保存");
    EXPECT_EQ(Form1->Button3->Text(), "切り出しウィンドウサイズの変更");
    EXPECT_EQ(Form1->Button3->Top(), 232);
    EXPECT_EQ(Form1->GroupBox1->Top(), 264);
    EXPECT_EQ(Form1->Label1->Text(), "Ｔｒａｐｅｌｌａ version 1.10");
    EXPECT_TRUE(Form1->Image1->Picture().Empty());
    // The bitmap object exists from the start and is merely empty. The ASSERT ends the test before
    // a null pointer would be followed on the next line.
    ASSERT_NE(Form1->FullSizeBitmap, nullptr);
    EXPECT_TRUE(Form1->FullSizeBitmap->Empty());
}

TEST_F(FormsTest, ErrorBoxShowsTheMessageWithItsFullStopUnderTheProgramsTitle) {
    // A full stop is added only when the last character sorts above '.'. A final '.' is therefore
    // not doubled, while the Japanese full stop is another character and gets one after it.
    const struct {
        std::string Message, Shown;
    } cases[] = {
        {"ビットマップイメージが不正です", "ビットマップイメージが不正です."},
        {"File not found", "File not found."},
        {"Already ends.", "Already ends."},
        {"Win32 エラー。コード : 5.\nアクセスが拒否されました。", "Win32 エラー。コード : 5.\nアクセスが拒否されました。."},
        {"(なし)", "(なし)"},  // ')' sorts below '.'
    };
    for (const auto& c : cases) {
        // Emptied for each message, so that the count of one below speaks of this message alone.
        Boxes.clear();
        ui::Application->HandleException(base::Exception(c.Message));
        ASSERT_EQ(Boxes.size(), 1u);
        EXPECT_EQ(Boxes[0].Text, c.Shown);
        EXPECT_EQ(Boxes[0].Title, "trapella_win_tests");  // from "trapella_win_tests.exe"
        EXPECT_EQ(Boxes[0].Flags, static_cast<unsigned>(MB_OK | MB_ICONERROR));
    }
}

namespace {

// A form whose paint handler fails and which counts its resize events.
class FailingForm : public ui::TForm {
public:
    // The client size of 100 by 50 is what the setter test starts from when it sets the same
    // values and expects no resize.
    FailingForm() : TForm(ui::TFormDesign{.Caption = "t", .ClientWidth = 100, .ClientHeight = 50}) {}
    int Resizes = 0;
    int Paints = 0;

protected:
    void FormResize() override { ++Resizes; }
    void FormPaint() override {
        // Counted before the throw, which leaves the handler at once.
        ++Paints;
        throw base::Exception("描画できません");
    }
};

}  // namespace

TEST_F(FormsTest, PaintHandlerThatThrowsShowsOneBoxAndValidatesTheWindow) {
    FailingForm form;
    form.Show();
    Pump();
    // Showing the form already paints it and fails, so that box and that count are thrown away
    // before the one repaint under test.
    Boxes.clear();
    form.Paints = 0;
    form.Invalidate();
    Pump();
    // Windows keeps producing WM_PAINT while any part of a window is invalid. If the failed paint
    // left the area invalid, this second round would paint again and raise the count to 2.
    Pump();
    EXPECT_EQ(form.Paints, 1);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "描画できません.");
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(form.Handle(), &pending, FALSE));
}

TEST_F(FormsTest, ClientSizeSettersRunTheResizeHandlerOnlyOnARealChange) {
    FailingForm form;
    form.SetClientWidth(100);
    form.SetClientHeight(50);
    EXPECT_EQ(form.Resizes, 0);
    // No Pump follows, so the handler has to run inside the setter for the count to be right.
    form.SetClientWidth(140);
    EXPECT_EQ(form.Resizes, 1);  // ran before the setter returned
    EXPECT_EQ(form.ClientWidth(), 140);
    form.SetClientHeight(70);
    EXPECT_EQ(form.Resizes, 2);
    EXPECT_EQ(form.ClientHeight(), 70);
}

TEST_F(FormsTest, LinkLabelsTurnNavyWhilePressedAndOpenTheirAddressOnAClick) {
    ui::TLabel& web = *Form1->Label6;
    ui::TLabel& mail = *Form1->Label8;
    EXPECT_EQ(web.FontColor(), graphics::clBlue);
    const LPARAM inside = MAKELPARAM(2, 2);
    // Each coordinate travels in 16 bits. The cast keeps the low word of -20, 0xFFEC, which is -20
    // again when read as signed.
    const LPARAM outside = MAKELPARAM(static_cast<WORD>(-20), static_cast<WORD>(-20));

    // Left press released outside: blue again, nothing opened.
    SendMessageW(web.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    EXPECT_EQ(web.FontColor(), graphics::clNavy);
    // Sent to the label although the point lies outside it, as Windows does for a window that
    // holds the mouse capture.
    SendMessageW(web.Handle(), WM_LBUTTONUP, 0, outside);
    EXPECT_EQ(web.FontColor(), graphics::clBlue);
    EXPECT_TRUE(ShellCalls.empty());

    // Right press: no capture, so a release elsewhere never reaches the label and it stays
    // navy until a button is next released over it.
    SendMessageW(web.Handle(), WM_RBUTTONDOWN, MK_RBUTTON, inside);
    EXPECT_EQ(web.FontColor(), graphics::clNavy);
    EXPECT_NE(GetCapture(), web.Handle());
    // Without capture the release goes to whatever window is under the mouse, here the group box,
    // so the label gets no message.
    SendMessageW(Form1->GroupBox1->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(web.FontColor(), graphics::clNavy);
    SendMessageW(web.Handle(), WM_RBUTTONUP, 0, inside);
    EXPECT_EQ(web.FontColor(), graphics::clBlue);
    EXPECT_TRUE(ShellCalls.empty());

    // A click opens the address once, a double-click too.
    SendMessageW(web.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(web.Handle(), WM_LBUTTONUP, 0, inside);
    // Windows sends the second press of a double-click as this message in place of WM_LBUTTONDOWN.
    // The release after it must not open the address again: the two calls counted below are one
    // for web and one for mail.
    SendMessageW(web.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, inside);
    SendMessageW(web.Handle(), WM_LBUTTONUP, 0, inside);
    SendMessageW(mail.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, inside);
    SendMessageW(mail.Handle(), WM_LBUTTONUP, 0, inside);
    ASSERT_EQ(ShellCalls.size(), 2u);
    EXPECT_EQ(ShellCalls[0].File, web.Text());
    EXPECT_EQ(ShellCalls[0].Verb, "open");
    EXPECT_EQ(ShellCalls[0].Parameters, "");
    EXPECT_EQ(ShellCalls[0].Directory, "");
    EXPECT_EQ(ShellCalls[0].ShowCommand, 5);
    EXPECT_EQ(ShellCalls[1].File, "mailto:" + mail.Text());
    EXPECT_EQ(mail.FontColor(), graphics::clBlue);
}

TEST_F(FormsTest, ClosingTheMainWindowReleasesFullSizeBitmapAndEndsTheLoop) {
    SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(Form1->FullSizeBitmap, nullptr);
    EXPECT_EQ(Form1->Handle(), nullptr);
    MSG msg;
    // PM_REMOVE also takes the quit message off the thread's queue, so a later message loop on
    // this thread does not end on it.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FormsTest, MainWindowScrollsWhenThePictureDoesNotFit) {
    Form1->Show();
    // Larger than the 608 by 424 client area in both directions, so both bars are needed.
    Form1->Image1->Picture().Assign(MakePattern(1000, 700));
    Pump();
    EXPECT_EQ(Form1->Image1->Width(), 1000);
    EXPECT_EQ(Form1->Image1->Height(), 700);
    EXPECT_NE(Style(Form1) & WS_HSCROLL, 0);
    EXPECT_NE(Style(Form1) & WS_VSCROLL, 0);
    // The panel stays at the right end of the scrollable width.
    EXPECT_EQ(Form1->PanelEx1->Left(), 1000);
    SendMessageW(Form1->Handle(), WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    SendMessageW(Form1->Handle(), WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0);
    // Scrolling moves the controls, so the distance scrolled is the picture's negative left. A
    // page is only required to be more than nothing, and the panel must have moved by the same
    // amount; a line down is exactly 8 pixels.
    const int scrolledX = -Form1->Image1->Left();
    EXPECT_GT(scrolledX, 0);
    EXPECT_EQ(Form1->Image1->Top(), -8);
    EXPECT_EQ(Form1->PanelEx1->Left(), 1000 - scrolledX);

    // A picture that fits again takes the bars away.
    Form1->Image1->Picture().Assign(MakePattern(100, 100));
    Pump();
    EXPECT_EQ(Style(Form1) & (WS_HSCROLL | WS_VSCROLL), 0);
    // The scroll offset has to go back to zero with the bars, or the picture would stay shifted
    // with no way to bring it back.
    EXPECT_EQ(Form1->Image1->Left(), 0);
    EXPECT_EQ(Form1->PanelEx1->Left(), 608 - 217);
}

TEST_F(FormsTest, PictureControlTakesThePicturesSizeUnlessASideIsZero) {
    ui::TImage& image = *Form1->Image1;
    image.Picture().Assign(MakePattern(30, 20));
    EXPECT_EQ(image.Width(), 30);
    EXPECT_EQ(image.Height(), 20);
    image.Picture().SetSize(0, 50);
    EXPECT_EQ(image.Width(), 30);  // a zero side leaves the control as it was
    EXPECT_EQ(image.Height(), 20);
    image.SetWidth(99);  // asked directly: the picture's size wins, zero included
    // The 99 is not kept, and the height, which nobody asked to change, goes from 20 to 50 as
    // well: the whole size is taken from the picture.
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 50);
}
