// Plug-ins in helper processes, as the 64-bit edition runs them: TrapellaSpi64.exe for 64-bit
// plug-ins (*.sph) and TrapellaSpi32.exe for 32-bit ones (*.spi). The 32-bit cases need a machine
// that runs 32-bit code: the run says whether it does (TRAPELLA_EXPECT_32BIT=1), and where it does
// not, the 32-bit plug-ins must be left out and the host must say so.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "base/PathParts.h"
#include "plugins/TSPlug.h"

namespace {

std::wstring TestFolder() {
    wchar_t path[MAX_PATH * 4] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 4 - 1);
    std::wstring folder(path);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder;
}

// The 32-bit tree beside this 64-bit one: its helper and its test plug-ins.
std::wstring Tree32() { return TestFolder() + L"..\\..\\..\\win32\\"; }

bool Expect32() {
    const char* value = std::getenv("TRAPELLA_EXPECT_32BIT");
    return value && std::string(value) == "1";
}

enum class Width { Bits64, Bits32 };

std::string Named(const std::string& stem, Width width) { return stem + (width == Width::Bits64 ? ".sph" : ".spi"); }

class PluginHelperTest : public ::testing::TestWithParam<Width> {
protected:
    void SetUp() override {
        if (GetParam() == Width::Bits32 && !Expect32()) GTEST_SKIP() << "this machine runs no 32-bit code";
        CopyFileW((TestFolder() + L"..\\..\\src\\TrapellaSpi64.exe").c_str(), ui::Wide(Folder.Path("TrapellaSpi64.exe")).c_str(), FALSE);
        CopyFileW((Tree32() + L"src\\TrapellaSpi32.exe").c_str(), ui::Wide(Folder.Path("TrapellaSpi32.exe")).c_str(), FALSE);
        Host.RunInHelpers(Folder.Path(""), {});
    }
    // A test plug-in of the width under test, named for it.
    void Add(const std::string& stem) { AddOf(stem, GetParam()); }
    void AddOf(const std::string& stem, Width width) {
        const std::wstring from = (width == Width::Bits64 ? TestPluginFolder() : Tree32() + L"tests\\plugins\\") +
                                  ui::Wide(stem + ".spi");
        ASSERT_TRUE(CopyFileW(from.c_str(), ui::Wide(Folder.Path(Named(stem, width))).c_str(), FALSE)) << stem;
    }
    int Load(const std::string& name) { return Host.LoadPlugIns(Folder.Path(name)); }
    bool Decode(std::uint8_t variant, graphics::TBitmap& bitmap) {
        return Host.LoadFromFile(Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 5, 4, variant, Colour)), &bitmap);
    }
    static std::uint32_t Colour(int x, int y) {
        return tpf::Rgb(static_cast<std::uint8_t>(40 * x), static_cast<std::uint8_t>(50 * y), 77);
    }
    static graphics::TColor AsTColor(std::uint32_t rgb) {
        return graphics::MakeColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    static void ExpectPicture(const graphics::TBitmap& bitmap) {
        ASSERT_EQ(bitmap.Width(), 5);
        ASSERT_EQ(bitmap.Height(), 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.Pixel(x, y), AsTColor(Colour(x, y))) << x << "," << y;
    }
    const graphics::TColor Green = graphics::MakeColor(0, 255, 0);

    TempFolder Folder;
    plugins::TSusiePlugIn Host;
};

std::string WidthName(const ::testing::TestParamInfo<Width>& info) {
    return info.param == Width::Bits64 ? "Plugin64" : "Plugin32";
}

INSTANTIATE_TEST_SUITE_P(Widths, PluginHelperTest, ::testing::Values(Width::Bits64, Width::Bits32), WidthName);

TEST_P(PluginHelperTest, ListsAndDecodesThroughItsHelper) {
    Add("tgood");
    ASSERT_EQ(Load("*.SP?"), 1);
    const plugins::TPlug& plug = *Host.GetPlugIn(0);
    EXPECT_NE(plug.Helper, nullptr);
    EXPECT_EQ(plug.GetPicture, nullptr);  // its code is in the other process
    EXPECT_EQ(plug.ApiVersion, "00IN");
    EXPECT_EQ(plug.Extension, "*.TPF");
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(0, bitmap));
    ExpectPicture(bitmap);
    graphics::TBitmap again;  // the helper stays for the next picture
    ASSERT_TRUE(Decode(0, again));
    ExpectPicture(again);
}

TEST_P(PluginHelperTest, ProgressIsRelayedAndAStopHonoured) {
    Add("tprogress");
    Add("tgood2");
    Load(Named("tprogress", GetParam()));
    Load(Named("tgood2", GetParam()));
    std::vector<std::pair<int, int>> reports;
    Host.OnWorking = [&](plugins::TSusiePlugIn*, int num, int denom) { reports.emplace_back(num, denom); };
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(0, bitmap));
    ExpectPicture(bitmap);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), std::make_pair(0, 4));
    EXPECT_EQ(reports.back(), std::make_pair(4, 4));
    // Asked to stop at its first report: the decode fails, and no other plug-in is asked.
    Host.OnWorking = [&](plugins::TSusiePlugIn* sender, int, int) { sender->StopDecoding(); };
    graphics::TBitmap stopped;
    EXPECT_FALSE(Decode(0, stopped));
    EXPECT_EQ(stopped.Width(), 0);
}

// Pixel blocks of a megabyte and more: the helper prepares the section for the rows while the
// plug-in decodes, sized by the largest block it asked for, whichever way it asked.
TEST_P(PluginHelperTest, LargeRowsArriveWholeHoweverThePluginAskedForItsBlocks) {
    // The helper starts a second thread for such blocks, and QEMU's user-mode emulator, which runs
    // the 32-bit helper where the machine cannot, now and then stalls a process of two threads
    // (as with the tests in not-under-emulation.txt): the decode hangs until the silence limit.
    if (GetParam() == Width::Bits32 && std::getenv("TRAPELLA_EMULATED")) GTEST_SKIP() << "a second thread under the emulator";
    Add("tblocks");
    ASSERT_EQ(Load(Named("tblocks", GetParam())), 1);
    constexpr int width = 800, height = 600;
    constexpr std::size_t rowsBytes = std::size_t{width} * 3 * height;  // rows of 2400 bytes: no padding
    const auto colour = [](int x, int y) { return tpf::Rgb(x, y, x ^ y); };
    struct Case {
        std::uint8_t variant;
        bool largerSection;  // the section is the scratch block's size, not the rows'
        const char* what;
    };
    for (const Case c : {Case{0, false, "no scratch block"}, Case{1, true, "GlobalAlloc"}, Case{2, true, "LocalAlloc"},
                         Case{3, false, "a scratch block twice the rows"}, Case{4, true, "LocalReAlloc"}}) {
        SCOPED_TRACE(c.what);
        graphics::TBitmap bitmap;
        ASSERT_TRUE(Host.LoadFromFile(Folder.Write("large.tpf", tpf::MakeTinyPicture(24, width, height, c.variant, colour)),
                                      &bitmap));
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), height);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) wrong += bitmap.Pixel(x, y) != AsTColor(colour(x, y));
        EXPECT_EQ(wrong, 0);
        // The picture keeps the helper's section as its memory: a prepared one larger than the rows
        // is handed over as it is, one much larger is not kept for the picture's life.
        MEMORY_BASIC_INFORMATION region{};
        ASSERT_NE(VirtualQuery(bitmap.ConstBits(), &region, sizeof region), 0u);
        EXPECT_EQ(region.Type, static_cast<DWORD>(MEM_MAPPED));
        if (c.largerSection)
            EXPECT_GE(region.RegionSize, rowsBytes + 65536);
        else
            EXPECT_LT(region.RegionSize, rowsBytes + 65536);
    }
}

TEST_P(PluginHelperTest, APluginThatCrashesItsHelperIsSetAsideAndTheNextDecodes) {
    for (const char* crasher : {"tnullwrite", "tdivzero", "tabort", "trecurse"}) {
        SCOPED_TRACE(crasher);
        plugins::TSusiePlugIn host;
        host.RunInHelpers(Folder.Path(""), {});
        Add(crasher);
        Add("tgood2");
        host.LoadPlugIns(Folder.Path(Named(crasher, GetParam())));
        host.LoadPlugIns(Folder.Path(Named("tgood2", GetParam())));
        ASSERT_EQ(host.Count(), 2);
        for (int round = 0; round < 2; ++round) {  // a new helper for the second round
            graphics::TBitmap bitmap;
            ASSERT_TRUE(host.LoadFromFile(Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 5, 4, 0, Colour)), &bitmap));
            EXPECT_EQ(bitmap.Pixel(2, 2), Green);
        }
        EXPECT_EQ(host.TakeNewlyFaulted(), std::vector<std::string>{Named(crasher, GetParam())});
        EXPECT_TRUE(host.TakeNewlyHung().empty());
        host.FreePlugIns();
        DeleteFileW(ui::Wide(Folder.Path(Named(crasher, GetParam()))).c_str());
    }
}

// A window of the test's thread, which the waits must keep answering.
class Answering {
public:
    Answering() {
        window_ = CreateWindowExW(0, L"STATIC", L"answering", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    }
    ~Answering() { DestroyWindow(window_); }
    HWND Handle() const { return window_; }

private:
    HWND window_;
};

// While the plug-in hangs, another thread asks the window something and then, if asked to,
// presses Esc: the slowest answer it got is kept.
struct HangWatcher {
    HangWatcher(HWND window, int variant, bool pressEsc)
        : thread([=, this] {
              const std::string name = "TrapellaGateEntered" + std::to_string(variant);
              const HANDLE entered = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
              inside = WaitForSingleObject(entered, 60000) == WAIT_OBJECT_0;
              CloseHandle(entered);
              for (int i = 0; inside && i < 5; ++i) {
                  const auto start = std::chrono::steady_clock::now();
                  DWORD_PTR result = 0;
                  if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result)) slowestMs = 99999;
                  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
                  slowestMs = std::max<long long>(slowestMs, took.count());
                  Sleep(50);
              }
              if (pressEsc) PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
          }) {}
    ~HangWatcher() { thread.join(); }
    std::atomic<bool> inside{false};
    std::atomic<long long> slowestMs{0};
    std::thread thread;
};

TEST_P(PluginHelperTest, AHangingPluginIsEndedByEscOrSilenceAndTheNextDecodes) {
    Add("tgate");
    Add("tgood2");
    Load(Named("tgate", GetParam()));
    Load(Named("tgood2", GetParam()));
    Answering window;
    struct Case {
        bool pressEsc;
        std::uint32_t silenceMs;
    };
    int variant = GetParam() == Width::Bits64 ? 110 : 120;
    for (const Case c : {Case{true, 120000}, Case{false, 2000}}) {
        SCOPED_TRACE(c.pressEsc ? "Esc" : "silence");
        // The first case sets the plug-in aside: each case has a host of its own.
        plugins::TSusiePlugIn host;
        host.RunInHelpers(Folder.Path(""), {});
        host.SetSilenceLimit(c.silenceMs);
        host.LoadPlugIns(Folder.Path(Named("tgate", GetParam())));
        host.LoadPlugIns(Folder.Path(Named("tgood2", GetParam())));
        ++variant;
        const auto start = std::chrono::steady_clock::now();
        graphics::TBitmap bitmap;
        bool decoded = false;
        {
            HangWatcher watcher(window.Handle(), variant, c.pressEsc);
            decoded = host.LoadFromFile(
                Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 5, 4, static_cast<std::uint8_t>(variant), Colour)),
                &bitmap);
            EXPECT_TRUE(watcher.inside);
            EXPECT_LT(watcher.slowestMs, 1000);
        }
        const auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), 60);
        ASSERT_TRUE(decoded);  // by the next plug-in
        EXPECT_EQ(bitmap.Pixel(1, 1), Green);
        EXPECT_EQ(host.TakeNewlyHung(), std::vector<std::string>{Named("tgate", GetParam())});
        EXPECT_TRUE(host.TakeNewlyFaulted().empty());
        // Set aside for the run: the next picture goes straight to the next plug-in.
        graphics::TBitmap next;
        ASSERT_TRUE(host.LoadFromFile(Folder.Write("next.tpf", tpf::MakeTinyPicture(24, 5, 4, 0, Colour)), &next));
        EXPECT_EQ(next.Pixel(1, 1), Green);
    }
}

TEST(PluginHelperWidths, The64BitBuildBesideA32BitTwinIsTheOneUsed) {
    TempFolder folder;
    CopyFileW((TestFolder() + L"..\\..\\src\\TrapellaSpi64.exe").c_str(), ui::Wide(folder.Path("TrapellaSpi64.exe")).c_str(), FALSE);
    CopyFileW((Tree32() + L"src\\TrapellaSpi32.exe").c_str(), ui::Wide(folder.Path("TrapellaSpi32.exe")).c_str(), FALSE);
    CopyFileW((TestPluginFolder() + L"tgood.spi").c_str(), ui::Wide(folder.Path("tgood.sph")).c_str(), FALSE);
    CopyFileW((Tree32() + L"tests\\plugins\\tgood.spi").c_str(), ui::Wide(folder.Path("tgood.spi")).c_str(), FALSE);
    CopyFileW((Tree32() + L"tests\\plugins\\tpic.spi").c_str(), ui::Wide(folder.Path("tpic.spi")).c_str(), FALSE);
    plugins::TSusiePlugIn host;
    host.RunInHelpers(folder.Path(""), {});
    host.LoadPlugIns(folder.Path("*.SPH"));
    host.LoadPlugIns(folder.Path("*.SPI"));
    std::vector<std::string> names;
    for (int i = 0; i < host.Count(); ++i) names.push_back(base::FileNamePart(host.GetPlugIn(i)->FileName));
    if (Expect32()) {
        EXPECT_EQ(names, (std::vector<std::string>{"tgood.sph", "tpic.spi"}));
        EXPECT_FALSE(host.ThirtyTwoBitUnavailable());
    } else {
        EXPECT_EQ(names, std::vector<std::string>{"tgood.sph"});  // no 32-bit plug-in is listed
        EXPECT_TRUE(host.ThirtyTwoBitUnavailable());
    }
}

TEST(PluginHelperWidths, TheBundledPluginsStayInTheProgram) {
    TempFolder folder;
    CopyFileW((TestPluginFolder() + L"tgood.spi").c_str(), ui::Wide(folder.Path("tgood.sph")).c_str(), FALSE);
    plugins::TSusiePlugIn host;
    // No helper in the folder: a plug-in that needed one could not be listed.
    host.RunInHelpers(folder.Path(""), {"tgood.sph"});
    ASSERT_EQ(host.LoadPlugIns(folder.Path("*.SPH")), 1);
    EXPECT_EQ(host.GetPlugIn(0)->Helper, nullptr);
    EXPECT_NE(host.GetPlugIn(0)->GetPicture, nullptr);
    host.FreePlugIns();
}

}  // namespace
