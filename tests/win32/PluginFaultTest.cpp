// The fault guard on its own, and the plug-in host with plug-ins that crash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "base/Exception.h"
#include "plugins/FaultGuard.h"
#include "plugins/TSPlug.h"
#include "ui/Seam.h"

namespace {

// Our floating-point state: rounding to nearest, nothing trapping.
void ExpectDefaultFloatingPoint() {
    volatile double almostThree = 2.7, zero = 0.0;
    EXPECT_EQ(std::nearbyint(almostThree), 3.0);
    EXPECT_TRUE(std::isinf(1.0 / zero));
}

__attribute__((noinline)) int WriteThrough(volatile int* target) {
    *target = 7;
    return 1;
}

}  // namespace

// Spoils every register a function must keep for its caller, sets the direction flag, then
// writes through a null pointer: what a plug-in may leave behind when it faults.
extern "C" void SpoilRegistersAndFault();
#if defined(__x86_64__)
__asm__(R"(
    .text
    .globl SpoilRegistersAndFault
SpoilRegistersAndFault:
    movq $-1, %rbx
    movq $-1, %rbp
    movq $-1, %rsi
    movq $-1, %rdi
    movq $-1, %r12
    movq $-1, %r13
    movq $-1, %r14
    movq $-1, %r15
    pcmpeqd %xmm6, %xmm6
    pcmpeqd %xmm7, %xmm7
    pcmpeqd %xmm8, %xmm8
    pcmpeqd %xmm9, %xmm9
    pcmpeqd %xmm10, %xmm10
    pcmpeqd %xmm11, %xmm11
    pcmpeqd %xmm12, %xmm12
    pcmpeqd %xmm13, %xmm13
    pcmpeqd %xmm14, %xmm14
    pcmpeqd %xmm15, %xmm15
    std
    xorl %eax, %eax
    movl %eax, (%rax)
    ret
)");
#else
__asm__(R"(
    .text
    .globl _SpoilRegistersAndFault
_SpoilRegistersAndFault:
    movl $-1, %ebx
    movl $-1, %ebp
    movl $-1, %esi
    movl $-1, %edi
    std
    xorl %eax, %eax
    movl %eax, (%eax)
    ret
)");
#endif

TEST(FaultGuard, AFaultEndsTheCallWithItsCodeAndTheCallerGoesOn) {
    plugins::FaultCode code = 0;
    bool reached = false;
    EXPECT_FALSE(plugins::RunGuarded(
        [&] {
            WriteThrough(nullptr);
            reached = true;
        },
        code));
    EXPECT_EQ(code, static_cast<plugins::FaultCode>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_FALSE(reached);

    code = 0;
    EXPECT_FALSE(plugins::RunGuarded([] { RaiseException(0xE0000042, EXCEPTION_NONCONTINUABLE, 0, nullptr); }, code));
    EXPECT_EQ(code, 0xE0000042u);

    int value = 0;
    EXPECT_TRUE(plugins::RunGuarded([&] { value = 5; }, code));
    EXPECT_EQ(value, 5);
    ExpectDefaultFloatingPoint();
}

TEST(FaultGuard, TheCallersRegistersAreThereAfterAFault) {
    // The loop's counters live in registers that the faulting code spoilt.
    int sum = 0;
    double half = 0.0;
    char text[] = "abcdefgh";
    for (int i = 1; i <= 8; ++i) {
        plugins::FaultCode code = 0;
        sum += plugins::RunGuarded([] { SpoilRegistersAndFault(); }, code) ? 100 : i;
        half += 0.5;
        EXPECT_EQ(code, static_cast<plugins::FaultCode>(EXCEPTION_ACCESS_VIOLATION));
    }
    std::memmove(text + 1, text, 4);  // copies forwards again
    EXPECT_EQ(sum, 36);
    EXPECT_EQ(half, 4.0);
    EXPECT_STREQ(text, "aabcdfgh");
}

namespace {

class PluginFaultTest : public ::testing::Test {
protected:
    void TearDown() override {
        Host.FreePlugIns();
        // Set-aside plug-ins stay loaded for good; the test unloads them to remove its folder.
        for (const char* name : {"tnullwrite.spi", "toverrun.spi", "tdivzero.spi", "trecurse.spi", "trecurse2.spi",
                                 "tthrow.spi", "traise.spi", "tabort.spi"})
            UnloadLeftBehind(Folder.Path(name));
        ui::TheSeam() = ui::Seam{};
    }
    void Load(const std::string& name) { Host.LoadPlugIns(Folder.Path(name)); }
    bool Decode(graphics::TBitmap& bitmap) {
        return Host.LoadFromFile(Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 8, 6, 0, Colour)), &bitmap);
    }
    static std::uint32_t Colour(int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(40 * y), 9); }

    TempFolder Folder;
    plugins::TSusiePlugIn Host;
};

const graphics::TColor Green = graphics::MakeColor(0, 255, 0);

}  // namespace

TEST_F(PluginFaultTest, APluginThatCrashesWhileDecodingIsSetAsideAndTheNextOneDecodes) {
    const std::vector<std::string> crashing = {"tnullwrite.spi", "toverrun.spi", "tdivzero.spi",
                                               "trecurse.spi",   "traise.spi",   "tabort.spi"};
    for (const std::string& name : crashing) {
        SCOPED_TRACE(name);
        plugins::TSusiePlugIn host;
        CopyPlugin(Folder, name);
        CopyPlugin(Folder, "tgood2.spi");
        ASSERT_EQ(host.LoadPlugIns(Folder.Path(name)), 1);
        ASSERT_EQ(host.LoadPlugIns(Folder.Path("tgood2.spi")), 1);
        graphics::TBitmap bitmap;
        const std::string file = Folder.Write("picture.tpf", tpf::MakeTinyPicture(24, 8, 6, 0, Colour));
        ASSERT_TRUE(host.LoadFromFile(file, &bitmap));
        // Decoded by the green one: whatever the crashing one handed back is not used.
        EXPECT_EQ(bitmap.Pixel(5, 4), Green);
        EXPECT_TRUE(host.GetPlugIn(0)->Faulted);
        EXPECT_FALSE(host.GetPlugIn(1)->Faulted);
        EXPECT_EQ(host.TakeNewlyFaulted(), std::vector<std::string>{name});
        EXPECT_TRUE(host.TakeNewlyFaulted().empty());  // told once
        ExpectDefaultFloatingPoint();

        // Asked nothing more: asked again, it would crash again and be reported again.
        graphics::TBitmap again;
        ASSERT_TRUE(host.LoadFromFile(file, &again));
        EXPECT_EQ(again.Pixel(0, 0), Green);
        EXPECT_TRUE(host.TakeNewlyFaulted().empty());

        // Never unloaded: its clean-up code is not run.
        host.FreePlugIns();
        EXPECT_NE(GetModuleHandleW(ui::Wide(Folder.Path(name)).c_str()), nullptr);
        EXPECT_EQ(GetModuleHandleW(ui::Wide(Folder.Path("tgood2.spi")).c_str()), nullptr);
    }
}

TEST_F(PluginFaultTest, AStackOverflowCanBeSurvivedAgainAndAgain) {
    // After the first overflow the stack's guard page must be back, or the second would end us.
    CopyPlugin(Folder, "trecurse.spi");
    CopyPlugin(Folder, "trecurse.spi", "trecurse2.spi");
    Load("trecurse.spi");
    Load("trecurse2.spi");
    graphics::TBitmap bitmap;
    EXPECT_FALSE(Decode(bitmap));
    EXPECT_EQ(Host.TakeNewlyFaulted(), (std::vector<std::string>{"trecurse.spi", "trecurse2.spi"}));
    CopyPlugin(Folder, "tgood.spi");
    Load("tgood.spi");
    ASSERT_TRUE(Decode(bitmap));
    EXPECT_EQ(bitmap.Pixel(3, 2), graphics::MakeColor(90, 80, 9));
}

TEST_F(PluginFaultTest, APluginThatCrashesWhenAskedForItsInformationIsLeftOutOfTheList) {
    CopyPlugin(Folder, "tthrow.spi");
    CopyPlugin(Folder, "tgood2.spi");
    EXPECT_EQ(Host.LoadPlugIns(Folder.Path("tthrow.spi")), 0);
    EXPECT_EQ(Host.LoadPlugIns(Folder.Path("tgood2.spi")), 1);
    EXPECT_EQ(Host.Count(), 1);
    EXPECT_EQ(Host.Filter(), "AllType   [*.*]|*.*|TPF green   [*.TPF]|*.TPF|");
    EXPECT_EQ(Host.TakeNewlyFaulted(), std::vector<std::string>{"tthrow.spi"});
    // A second scan of the same folder neither loads nor asks it again.
    EXPECT_EQ(Host.LoadPlugIns(Folder.Path("*.spi")), 0);
    EXPECT_TRUE(Host.TakeNewlyFaulted().empty());
    EXPECT_NE(GetModuleHandleW(ui::Wide(Folder.Path("tthrow.spi")).c_str()), nullptr);
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(bitmap));
    EXPECT_EQ(bitmap.Pixel(1, 1), Green);
}

TEST_F(PluginFaultTest, OnWorkingCanStopTheDecodeAndNoOtherPluginIsAskedThen) {
    CopyPlugin(Folder, "tprogress.spi");
    CopyPlugin(Folder, "tgood2.spi");
    Load("tprogress.spi");
    Load("tgood2.spi");
    std::vector<int> reports;
    Host.OnWorking = [&](plugins::TSusiePlugIn* sender, int num, int) {
        reports.push_back(num);
        if (num == 2) sender->StopDecoding();
    };
    graphics::TBitmap bitmap;
    EXPECT_FALSE(Decode(bitmap));
    EXPECT_EQ(reports, (std::vector<int>{0, 1, 2}));  // the plug-in stopped at the answer
    EXPECT_EQ(bitmap.Width(), 0);
    // The next decode starts afresh.
    Host.OnWorking = nullptr;
    ASSERT_TRUE(Decode(bitmap));
    EXPECT_EQ(bitmap.Pixel(2, 3), graphics::MakeColor(60, 120, 9));
    EXPECT_TRUE(Host.TakeNewlyFaulted().empty());
}

TEST_F(PluginFaultTest, AnExceptionOfOursInOnWorkingIsNotThePluginsFault) {
    std::vector<std::string> boxes;
    ui::TheSeam().MessageBox = [&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.Text);
        return IDOK;
    };
    CopyPlugin(Folder, "tprogress.spi");
    Load("tprogress.spi");
    Host.OnWorking = [](plugins::TSusiePlugIn*, int num, int) {
        if (num == 1) throw base::Exception("進捗の表示に失敗しました");
    };
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(bitmap));
    EXPECT_EQ(boxes, std::vector<std::string>{"進捗の表示に失敗しました."});
    EXPECT_FALSE(Host.GetPlugIn(0)->Faulted);
    EXPECT_TRUE(Host.TakeNewlyFaulted().empty());
}

// A plug-in the scan does not take is unloaded at once, and its clean-up code faults. Wine's
// loader (like some of Windows') catches a fault in a library's entry point itself: the library
// is then simply gone. Where the fault reaches the guard instead, the plug-in is set aside like
// after any other fault: told once and its library kept. Either way the scan and the decode go on.
TEST_F(PluginFaultTest, APluginThatCrashesWhenUnloadedLeavesTheHostWhole) {
    CopyPlugin(Folder, "tdetach.spi");
    CopyPlugin(Folder, "tgood2.spi");
    EXPECT_EQ(Host.LoadPlugIns(Folder.Path("tdetach.spi")), 0);
    const std::vector<std::string> told = Host.TakeNewlyFaulted();
    const bool kept = GetModuleHandleW(ui::Wide(Folder.Path("tdetach.spi")).c_str()) != nullptr;
    EXPECT_EQ(told.empty(), !kept) << "told of a fault: " << told.size() << ", library kept: " << kept;
    if (kept) {
        EXPECT_EQ(told, std::vector<std::string>{"tdetach.spi"});
    }
    EXPECT_EQ(Host.LoadPlugIns(Folder.Path("tgood2.spi")), 1);
    EXPECT_TRUE(Host.TakeNewlyFaulted().empty());
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(bitmap));
    EXPECT_EQ(bitmap.Pixel(1, 1), Green);
}
