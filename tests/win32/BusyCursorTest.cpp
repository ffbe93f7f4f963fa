// The load, save and rescale commands show the wait cursor while they run and put the cursor
// shown before back afterwards, also when they fail.
#include <algorithm>
#include <functional>

#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

// Runs whole commands without a real dialog: the file dialog seam answers with a path chosen by
// the test, and the cursor starts as a known shape that each test expects to find again.
class BusyCursorTest : public FormsTest {
protected:
    void SetUp() override {
        FormsTest::SetUp();
        // Captures this and reads Answer only when a command asks, so Run can change the path for
        // each click.
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest&) -> std::optional<std::string> {
            return Answer;
        };
        SetCursor(Before);
    }
    void Run(ui::TButton& button, const std::string& answer) {
        Answer = answer;
        ui::Guarded([&] { button.Click(); });
        Pump();
    }
    // System cursors loaded with a null instance are shared, so comparing handles is enough.
    static bool IsWait(HCURSOR cursor) { return cursor == LoadCursorW(nullptr, IDC_WAIT); }

    // A cross rather than the arrow, so a command that merely sets the default cursor afterwards
    // does not pass.
    const HCURSOR Before = LoadCursorW(nullptr, IDC_CROSS);
    TempFolder Folder;
    std::string Answer;
};

}  // namespace

TEST_F(BusyCursorTest, LoadShowsTheWaitCursorWhileItDecodesAndPutsTheOldOneBack) {
    CopyPlugin(Folder, "tprogress.spi");
    ASSERT_EQ(Form1->SusiePlugIn->LoadPlugIns(Folder.Path("tprogress.spi")), 1);
    std::vector<bool> waiting;
    // Samples the cursor from inside the decoding, the only moment the test can see it before Run
    // returns.
    Form1->SusiePlugIn->OnWorking = [&](plugins::TSusiePlugIn*, int, int) { waiting.push_back(IsWait(GetCursor())); };
    const auto colour = [](int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 9); };
    Run(*Form1->Button1, Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 4, 4, 0, colour)));
    ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
    // Without a sample the count below would compare 0 with 0 and pass.
    ASSERT_FALSE(waiting.empty());
    EXPECT_EQ(std::count(waiting.begin(), waiting.end(), true), static_cast<long>(waiting.size()));
    EXPECT_EQ(GetCursor(), Before);
}

TEST_F(BusyCursorTest, EveryCommandPutsTheOldCursorBackWhenItFails) {
    // 18 bytes: the 14-byte file header, then a little-endian info header size of 40 with none of
    // its other fields following.
    const std::string broken = Folder.Write("broken.bmp", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 40, 0, 0, 0});
    Run(*Form1->Button1, broken);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(GetCursor(), Before);
    Run(*Form1->Button1, Folder.Path("missing.bmp"));
    // Boxes accumulate over the test, so each failure adds one.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(GetCursor(), Before);
    Run(*Form1->Button2, Folder.Path("no-such-folder\\cut.bmp"));
    ASSERT_EQ(Boxes.size(), 3u);
    EXPECT_EQ(GetCursor(), Before);
}

TEST_F(BusyCursorTest, SaveAndRescalePutTheOldCursorBackWhenTheyWork) {
    Run(*Form1->Button1, Folder.Write("pattern.bmp", graphics::WriteBmp(MakePattern(80, 60))));
    Run(*Form1->Button2, Folder.Path("cut.bmp"));
    EXPECT_TRUE(Folder.Exists("cut.bmp"));
    EXPECT_EQ(GetCursor(), Before);

    // The rescaled picture arrives while the command runs.
    graphics::TBitmap& shown = Form1->Image1->Picture();
    std::vector<bool> waiting;
    const std::function<void()> redraw = shown.OnChange;
    shown.OnChange = [&] {
        waiting.push_back(IsWait(GetCursor()));
        redraw();
    };
    Form4->TrackBar1->SetPosition(50);
    Pump();
    // The wrapper refers to locals of this test, so it must not outlive them.
    shown.OnChange = redraw;
    ASSERT_FALSE(waiting.empty());
    EXPECT_TRUE(waiting.back());
    EXPECT_EQ(GetCursor(), Before);
    EXPECT_TRUE(Boxes.empty());
}
