// The 64-bit main window with a plug-in that hangs in its helper process: the windows keep
// answering, Esc ends the plug-in, the next plug-in decodes, and the message names the one that
// hung. The 32-bit program runs its plug-ins in itself, as ever.
#include <atomic>
#include <chrono>
#include <thread>

#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "ui/FileDialogs.h"

namespace {

const wchar_t* const ViewerKey = L"SOFTWARE\\Quenlock\\Susie\\Plug-in";
const graphics::TColor Green = graphics::MakeColor(0, 255, 0);
const std::string HungMessage = "プラグイン tgate.sph が応答しません。このプラグインは以後使用しません.";

class PluginHangWindowTest : public FormsTest {
protected:
    void SetUp() override {
        // The hanging plug-in beside the program's start; the good one in the viewer's folder.
        CopyPlugin(ProgramFolder, "tgate.spi", "tgate.sph");
        CopyPlugin(Registered, "tgood2.spi", "tgood2.sph");
    }
    void TearDown() override {
        FormsTest::TearDown();
        RegDeleteKeyW(HKEY_CURRENT_USER, ViewerKey);
    }
    void Start(bool withGoodOne) {
        if (withGoodOne) {
            const std::wstring folder = ui::Wide(Registered.Path(""));
            HKEY key;
            RegCreateKeyExW(HKEY_CURRENT_USER, ViewerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
            RegSetValueExW(key, L"Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        SetCurrentDirectoryW(ui::Wide(ProgramFolder.Path("")).c_str());
        FormsTest::SetUp();
        SetCurrentDirectoryW(current);
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest&) { return std::optional<std::string>(Answer); };
        ui::TheSeam().MessageBox = [this](const ui::MessageBoxRequest& r) {
            Boxes.push_back(r);
            const graphics::TBitmap& shown = Form1->Image1->Picture();
            ShownAtBox.push_back(shown.Width() > 0 ? shown.Pixel(1, 1) : graphics::TColor(-1));
            return IDOK;
        };
    }
    // Loads a picture the gated plug-in hangs on; another thread asks the main window something
    // while it hangs, then presses Esc.
    void LoadHanging(int variant) {
        Answer = Data.Write("hang.tpf", tpf::MakeTinyPicture(24, 40, 30, static_cast<std::uint8_t>(variant), Colour));
        std::atomic<bool> entered{false};
        std::atomic<long long> slowestMs{0};
        const HWND main = Form1->Handle();
        std::thread watcher([&] {
            const std::string name = "TrapellaGateEntered" + std::to_string(variant);
            const HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
            entered = WaitForSingleObject(gate, 60000) == WAIT_OBJECT_0;
            CloseHandle(gate);
            for (int i = 0; entered && i < 5; ++i) {
                const auto start = std::chrono::steady_clock::now();
                DWORD_PTR result = 0;
                const bool answered = SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
                const auto took = std::chrono::steady_clock::now() - start;
                slowestMs = std::max<long long>(
                    slowestMs, answered ? std::chrono::duration_cast<std::chrono::milliseconds>(took).count() : 99999);
                Sleep(50);
            }
            PostMessageW(main, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        ui::Guarded([] { Form1->Button1->Click(); });
        watcher.join();
        Pump();
        EXPECT_TRUE(entered) << "the plug-in was never asked";
        EXPECT_LT(slowestMs, 1000) << "the main window did not answer while the plug-in hung";
    }
    static std::uint32_t Colour(int x, int y) {
        return tpf::Rgb(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 200);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& box : Boxes) texts.push_back(box.Text);
        return texts;
    }

    TempFolder ProgramFolder, Registered, Data;
    std::string Answer;
    std::vector<graphics::TColor> ShownAtBox;
};

}  // namespace

TEST_F(PluginHangWindowTest, EscEndsTheHungPluginAndTheNextOneShowsThePicture) {
    Start(true);
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 2);
    LoadHanging(150);
    ASSERT_EQ(Texts(), std::vector<std::string>{HungMessage});
    EXPECT_EQ(ShownAtBox[0], Green);  // the picture came through the next plug-in first
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(39, 29), Green);
    // Set aside for the run: the same file now goes straight to the next plug-in, without a word.
    Answer = Data.Write("again.tpf", tpf::MakeTinyPicture(24, 40, 30, 151, Colour));
    ui::Guarded([] { Form1->Button1->Click(); });
    Pump();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Form1->FullSizeBitmap->Pixel(0, 0), Green);
}

TEST_F(PluginHangWindowTest, WithNoOtherPluginThePictureShownBeforeStays) {
    Start(false);
    ASSERT_EQ(Form1->SusiePlugIn->Count(), 1);
    const graphics::TBitmap pattern = MakePattern(64, 48);
    Answer = Data.Write("pattern.bmp", graphics::WriteBmp(pattern));
    ui::Guarded([] { Form1->Button1->Click(); });
    Pump();
    ASSERT_TRUE(Boxes.empty());
    LoadHanging(152);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("を読み込めるプラグインがありません"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], HungMessage);
    EXPECT_EQ(Form1->Image1->Picture().Pixel(63, 47), PatternAt(63, 47));
    EXPECT_EQ(Form1->FullSizeBitmap->Width(), 64);
}
