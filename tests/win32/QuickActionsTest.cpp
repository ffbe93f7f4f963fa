/*
 * Drives the drop, arrow-key and Ctrl+C actions on the real windows and checks what reaches the
 * picture, the clipboard and the message boxes. Drop hands a window a file list and returns once
 * the window has handled it, so a test can look at the forms straight after. The copy test loads a
 * picture first, then compares the clipboard's bitmap with the file the save command writes. Where
 * an action must fail, the test expects one entry in Boxes.
 */
#include <shlobj.h>

#include <cstring>

#include "FormsFixture.h"
#include "TempFolder.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

class QuickActionsTest : public FormsTest {
protected:
    // What Explorer hands a window when a file is dropped on it.
    static void Drop(HWND target, const std::string& name) {
        const std::wstring wide = ui::Wide(name);
        // The two extra characters are the zero that ends the name and the empty name that ends
        // the list. GMEM_ZEROINIT has already cleared them, so only the name itself is copied in.
        const size_t bytes = sizeof(DROPFILES) + (wide.size() + 2) * sizeof(wchar_t);
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        auto* files = static_cast<DROPFILES*>(GlobalLock(block));
        files->pFiles = sizeof(DROPFILES);
        files->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), wide.c_str(), wide.size() * sizeof(wchar_t));
        GlobalUnlock(block);
        // Sent, not posted, so the window has dealt with the drop before Drop returns. The block
        // is not freed here: by the message's contract the receiver releases it with DragFinish.
        SendMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
    }
    // Gives a copy of the clipboard's CF_DIB, or an empty vector when the clipboard can't be
    // opened or holds none. The handle still belongs to the clipboard, so it is unlocked but not
    // freed.
    static std::vector<std::uint8_t> ClipboardDib() {
        std::vector<std::uint8_t> dib;
        if (!OpenClipboard(nullptr)) return dib;
        if (HANDLE data = GetClipboardData(CF_DIB)) {
            const auto* p = static_cast<const std::uint8_t*>(GlobalLock(data));
            dib.assign(p, p + GlobalSize(data));
            GlobalUnlock(data);
        }
        CloseClipboard();
        return dib;
    }
    TempFolder Folder;
};

}  // namespace

TEST_F(QuickActionsTest, DroppingABitmapOnTheMainWindowLoadsIt) {
    Drop(Form1->Handle(), Folder.Write("dropped.bmp", graphics::WriteBmp(MakePattern(300, 200))));
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Form1->Image1->Picture().Pixel(123, 45), PatternAt(123, 45));
    EXPECT_EQ(Form1->FullSizeBitmap->Width(), 300);
    EXPECT_EQ(Form1->ClientWidth(), 300 + 217);
}

TEST_F(QuickActionsTest, DroppingABadFileShowsTheLoadsMessageAndChangesNothing) {
    Drop(Form1->Handle(), Folder.Write("first.bmp", graphics::WriteBmp(MakePattern(300, 200))));
    // The file starts with XX where a bitmap has BM, so the second load must fail and leave the
    // 300 x 200 picture of the first.
    const std::string bad = Folder.Write("bad.bmp", {'X', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0});
    Drop(Form1->Handle(), bad);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "ビットマップイメージが不正です.");
    EXPECT_EQ(Form1->Image1->Picture().Width(), 300);
    EXPECT_EQ(Form1->FullSizeBitmap->Width(), 300);
    EXPECT_NE(GetWindowLongPtrW(Form1->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetWindowLongPtrW(Form2->Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(QuickActionsTest, ArrowKeysMoveTheCutoutWindowAndCtrlArrowsResizeItUnderTheRatio) {
    const int left = Form2->Left(), top = Form2->Top();
    // Dx and Dy count from the starting place, not from the step before: right gives 1, then
    // Shift+left takes 10 away and leaves -9. Client is the size expected after the step.
    const struct {
        UINT Key;
        bool Ctrl, Shift;
        int Dx, Dy;
        std::pair<int, int> Client;
    } steps[] = {
        {VK_RIGHT, false, false, 1, 0, {320, 240}},   {VK_DOWN, false, true, 1, 10, {320, 240}},
        {VK_LEFT, false, true, -9, 10, {320, 240}},   {VK_UP, false, false, -9, 9, {320, 240}},
        {VK_DOWN, true, false, -9, 9, {321, 241}},    // 241 × 4 / 3 = 321.33
        {VK_UP, true, true, -9, 9, {308, 231}},       // 231 × 4 / 3 = 308
    };
    for (const auto& s : steps) {
        Press(Form2->Handle(), s.Key, s.Ctrl, s.Shift);
        EXPECT_EQ(Form2->Left() - left, s.Dx);
        EXPECT_EQ(Form2->Top() - top, s.Dy);
        EXPECT_EQ(Form2->ClientWidth(), s.Client.first);
        EXPECT_EQ(Form2->ClientHeight(), s.Client.second);
    }
    EXPECT_EQ(Form2->Caption(), "切り出し範囲(308,231)");
}

TEST_F(QuickActionsTest, CtrlCCopiesTheSameBitmapTheSaveCommandWrites) {
    Drop(Form1->Handle(), Folder.Write("p.bmp", graphics::WriteBmp(MakePattern(400, 300))));
    for (HWND where : {Form2->Handle(), Form1->Button1->Handle()}) {
        // Emptied before each round, so the second window can't pass on what the first one copied.
        OpenClipboard(nullptr);
        EmptyClipboard();
        CloseClipboard();
        Press(where, 'C', true);
        const std::vector<std::uint8_t> dib = ClipboardDib();
        ASSERT_GT(dib.size(), 40u);
        ui::TheSeam().FileDialog = [&](const ui::FileDialogRequest&) {
            return std::optional<std::string>(Folder.Path("saved.bmp"));
        };
        ui::Guarded([] { Form1->Button2->Click(); });
        const std::vector<std::uint8_t> saved = Folder.Read("saved.bmp");
        // A DIB on the clipboard is a bitmap file without its 14-byte file header, so the sizes
        // differ by 14 and the bytes match from there on.
        ASSERT_EQ(dib.size(), saved.size() - 14);
        EXPECT_TRUE(std::equal(dib.begin(), dib.end(), saved.begin() + 14));
    }
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(QuickActionsTest, CtrlCOfAnEmptyCutoutFailsLikeSaving) {
    Form2->SetClientHeight(0);
    Press(Form2->Handle(), 'C', true);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "切り出し範囲の大きさが 0 です.");
}

TEST_F(QuickActionsTest, AMoveMessageRepaintsAtOnce) {
    Drop(Form1->Handle(), Folder.Write("p.bmp", graphics::WriteBmp(MakePattern(400, 300))));
    // One tick by hand brings the picture up to the window's present place, so the change checked
    // below can come only from the move.
    Form2->Timer1Timer(Form2->Timer1.get());
    Form2->SetLeft(Form2->Left() + 7);  // sends WM_MOVE; no timer tick runs here
    const graphics::Rect r = Form2->CutoutRect();
    EXPECT_EQ(Form1->Image2->Picture().Pixel(0, 0), PatternAt(r.Left, r.Top));
    EXPECT_EQ(Form2->LastLeft, Form2->Left());
}
