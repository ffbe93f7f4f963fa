// Where the machine runs no 32-bit code, the 64-bit edition lists no 32-bit plug-in and says so
// once, in the about panel: read from the screen, where the user sees it.
#include <cstdlib>

#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"

namespace {

const std::string Note = "32 ビットのプラグインは使えません";

// Pixels darker than the panel's face inside the label's place on the screen.
int DarkPixelsOnScreen(HWND label) {
    RECT r;
    GetWindowRect(label, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return 0;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    int dark = 0;
    const auto* pixel = static_cast<const std::uint8_t*>(bits);
    for (int i = 0; i < width * height; ++i, pixel += 4)
        if (pixel[0] + pixel[1] + pixel[2] < 3 * 96) ++dark;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return dark;
}

class ThirtyTwoBitNoteTest : public FormsTest {
protected:
    void SetUp() override {
        const char* expect = std::getenv("TRAPELLA_EXPECT_32BIT");
        if (expect && std::string(expect) == "1") GTEST_SKIP() << "this machine runs 32-bit code";
    }
    void TearDown() override {
        if (Started) FormsTest::TearDown();
    }
    // Starts the program in Folder, as the plug-ins there are.
    void Start() {
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        SetCurrentDirectoryW(ui::Wide(Folder.Path("")).c_str());
        FormsTest::SetUp();
        Started = true;
        SetCurrentDirectoryW(current);
    }
    // Waits up to five seconds for the label's pixels to say what is expected.
    static bool Shows(HWND label, bool text) {
        for (int i = 0; i < 100; ++i) {
            Pump();
            if ((DarkPixelsOnScreen(label) > 20) == text) return true;
            Sleep(50);
        }
        return false;
    }

    TempFolder Folder;
    bool Started = false;
};

}  // namespace

TEST_F(ThirtyTwoBitNoteTest, A32BitPluginThatCannotRunIsLeftOutAndTheAboutPanelSaysSo) {
    // A 32-bit build of a test plug-in, from the 32-bit tree beside this one.
    const std::wstring from = TestPluginFolder() + L"..\\..\\..\\win32\\tests\\plugins\\tpic.spi";
    ASSERT_TRUE(CopyFileW(from.c_str(), ui::Wide(Folder.Path("tpic.spi")).c_str(), FALSE));
    CopyPlugin(Folder, "tgood.spi", "tgood.sph");
    Start();
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 1);
    EXPECT_EQ(Form1->SusiePlugIn->GetPlugIn(0)->Extension, "*.TPF");
    EXPECT_EQ(Form1->Label9->Text(), Note);
    EXPECT_TRUE(Shows(Form1->Label9->Handle(), true)) << "the note is not on the screen";
    EXPECT_TRUE(Boxes.empty());  // said in the panel, not in a box
}

TEST_F(ThirtyTwoBitNoteTest, WithNo32BitPluginTheAboutPanelSaysNothing) {
    CopyPlugin(Folder, "tgood.spi", "tgood.sph");
    Start();
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 1);
    EXPECT_EQ(Form1->Label9->Text(), "");
    EXPECT_TRUE(Shows(Form1->Label9->Handle(), false));
}
