// The open dialog's preview read on its worker thread: the real common dialog runs on the test
// thread while a second thread plays the user, selecting files in the dialog's list and watching
// the preview column (its label, its button, the pane's pixels).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/Win.h"

#include <commctrl.h>

#include "PluginFolder.h"
#include "TinyFormat.h"
#include "graphics/BmpWriter.h"
#include "plugins/TSPlug.h"
#include "ui/OpenPictureDialog.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int LabelId = 0x5001, PaneId = 0x5002, ButtonId = 0x5003;
constexpr COLORREF Red = RGB(255, 0, 0), Blue = RGB(0, 0, 255);

bool WaitUntil(const std::function<bool()>& state, std::chrono::milliseconds limit = 10s) {
    const auto deadline = Clock::now() + limit;
    while (!state()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Whether the state stays for the whole time.
bool HoldsFor(const std::function<bool()>& state, std::chrono::milliseconds time) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
        if (!state()) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

struct Search {
    const std::function<bool(HWND)>* Match;
    HWND Found = nullptr;
};

// Enumeration callbacks are __stdcall on 32-bit Windows, which a lambda cannot be.
BOOL CALLBACK TakeMatch(HWND window, LPARAM data) {
    auto* s = reinterpret_cast<Search*>(data);
    if (!(*s->Match)(window)) return TRUE;
    s->Found = window;
    return FALSE;
}

HWND Descendant(HWND root, const std::function<bool(HWND)>& match) {
    Search search{&match};
    EnumChildWindows(root, TakeMatch, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 63);
    return name;
}

BOOL CALLBACK TakeVisibleDialog(HWND window, LPARAM data) {
    if (ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(data) = window;
    return FALSE;
}

// The user at the dialog, on a thread of its own: what it sees and what it does.
class User {
public:
    explicit User(DWORD dialogThread) : thread_(dialogThread) {}

    bool FindDialog() {
        return WaitUntil([&] {
            EnumThreadWindows(thread_, TakeVisibleDialog, reinterpret_cast<LPARAM>(&dialog_));
            if (!dialog_) return false;
            list_ = Descendant(dialog_, [](HWND w) { return ClassOf(w) == L"SysListView32"; });
            label_ = Descendant(dialog_, [](HWND w) { return GetDlgCtrlID(w) == LabelId; });
            pane_ = Descendant(dialog_, [](HWND w) { return GetDlgCtrlID(w) == PaneId; });
            button_ = Descendant(dialog_, [](HWND w) { return GetDlgCtrlID(w) == ButtonId; });
            return list_ && label_ && pane_ && button_;
        });
    }

    // Selects the file of that name in the list, as a click on it does.
    bool Select(const std::string& name) {
        int index = -1;
        if (!WaitUntil([&] { return (index = IndexOf(ui::Wide(name))) >= 0; })) return false;
        LVITEMW none{};
        none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        LVITEMW item{};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        // The dialog's thread handles the change at once: one it does not answer within a few
        // seconds is held up.
        return Send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none)) &&
               Send(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }

    std::string Label() const {
        wchar_t text[64] = {};
        InternalGetWindowText(label_, text, 63);  // sends nothing: answers while the dialog is held up
        return ui::Narrow(text);
    }
    bool CanShowFullSize() const { return IsWindowEnabled(button_); }
    // The pane's middle as the screen has it.
    COLORREF PaneMiddle() const {
        if (!Answers()) return CLR_INVALID;  // the window system may ask the dialog's thread for its pixels
        RECT client;
        GetClientRect(pane_, &client);
        HDC dc = GetDC(pane_);
        const COLORREF colour = GetPixel(dc, client.right / 2, client.bottom / 2);
        ReleaseDC(pane_, dc);
        return colour;
    }
    bool ShowsPicture(const std::string& label, COLORREF colour) const {
        return Label() == label && CanShowFullSize() && PaneMiddle() == colour;
    }
    bool ShowsNothing() const {
        return Label() == "画像:" && !CanShowFullSize() && PaneMiddle() == GetSysColor(COLOR_BTNFACE);
    }
    // The dialog's thread takes a message and answers within a second.
    bool Answers() const {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(dialog_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result) != 0;
    }
    void Cancel() const {
        if (dialog_) PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
    }

private:
    bool Send(UINT message, WPARAM wParam, LPARAM lParam) const {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(list_, message, wParam, lParam, SMTO_NORMAL, 5000, &result) != 0;
    }
    int IndexOf(const std::wstring& name) const {
        DWORD_PTR count = 0;
        if (!SendMessageTimeoutW(list_, LVM_GETITEMCOUNT, 0, 0, SMTO_NORMAL, 5000, &count)) return -1;
        const std::wstring stem = name.substr(0, name.find_last_of(L'.'));
        for (int i = 0; i < static_cast<int>(count); ++i) {
            wchar_t text[MAX_PATH] = {};
            LVITEMW item{};
            item.pszText = text;
            item.cchTextMax = MAX_PATH;
            if (!Send(LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) return -1;
            if (name == text || stem == text) return i;  // the list may leave extensions out
        }
        return -1;
    }

    DWORD thread_;
    HWND dialog_ = nullptr, list_ = nullptr, label_ = nullptr, pane_ = nullptr, button_ = nullptr;
};

// An event the gated plug-in shares with the test, by its name.
class GateEvent {
public:
    GateEvent(const char* what, int variant)
        : handle_(CreateEventA(nullptr, TRUE, FALSE, (std::string("TrapellaGate") + what + std::to_string(variant)).c_str())) {}
    ~GateEvent() { CloseHandle(handle_); }
    GateEvent(const GateEvent&) = delete;
    GateEvent& operator=(const GateEvent&) = delete;
    bool WaitSet() const { return WaitForSingleObject(handle_, 10000) == WAIT_OBJECT_0; }
    void Set() const { SetEvent(handle_); }

private:
    HANDLE handle_;
};

std::vector<std::uint8_t> TinyOf(int width, int height, std::uint8_t variant, std::uint32_t rgb) {
    return tpf::MakeTinyPicture(24, width, height, variant, [rgb](int, int) { return rgb; });
}

std::vector<std::uint8_t> BlueBmp() {
    graphics::TBitmap bitmap(graphics::PixelFormat::pf24bit);
    bitmap.SetSize(20, 10);
    bitmap.FillRect({0, 0, 20, 10}, graphics::MakeColor(0, 0, 255));
    return graphics::WriteBmp(bitmap);
}

class OpenDialogPreviewTest : public testing::Test {
protected:
    // Loads the named test plug-ins, in this order, into the host.
    void LoadPlugIns(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            CopyPlugin(PluginFolder, name);
            Host.LoadPlugIns(PluginFolder.Path(name));
        }
        ASSERT_EQ(Host.Count() + static_cast<int>(Host.HasNewlyFaulted()), static_cast<int>(names.size()));
    }

    // Runs the dialog on this thread while play plays the user; the dialog is cancelled when play
    // ends, whatever it found. A dialog that does not close (its thread held by a plug-in) is a
    // failure, and unblock then frees its thread. Returns the failures.
    std::vector<std::string> RunDialog(const std::function<void(User&, std::vector<std::string>&)>& play,
                                       std::chrono::milliseconds timeLimit = 10s,
                                       const std::function<void()>& unblock = {}) {
        std::vector<std::string> failures;
        std::atomic<bool> returned{false};
        std::thread user([&, thread = GetCurrentThreadId()] {
            User person(thread);
            if (person.FindDialog()) play(person, failures);
            else failures.push_back("the dialog did not come up");
            // Cancelled until it is gone: a cancel right at the start may come before it takes one.
            const auto cancelled = [&] {
                person.Cancel();
                return returned.load();
            };
            if (WaitUntil(cancelled, 20s)) return;
            failures.push_back("the dialog did not close");
            if (unblock) unblock();
            WaitUntil(cancelled, 20s);
        });
        int filterIndex = 1;
        const auto chosen = ui::RunOpenPictureDialog(nullptr, "All|*.*", filterIndex, Files.Path(""),
                                                     ui::PreviewSource{Host.PreviewDecoder(), timeLimit});
        returned = true;
        user.join();
        EXPECT_FALSE(chosen.has_value());
        return failures;
    }

    TempFolder PluginFolder, Files;
    plugins::TSusiePlugIn Host;
};

void Expect(std::vector<std::string>& failures, bool condition, const std::string& what) {
    if (!condition) failures.push_back(what);
}

TEST_F(OpenDialogPreviewTest, ShowsWhatThePlugInsAndItsOwnReadersRead) {
    LoadPlugIns({"tgood.spi"});
    Files.Write("only-a-plug-in.tpf", TinyOf(40, 30, 0, tpf::Rgb(255, 0, 0)));
    Files.Write("bitmap.bmp", BlueBmp());
    const std::vector<std::string> failures = RunDialog([](User& user, std::vector<std::string>& failures) {
        struct Case {
            const char* Name;
            const char* Label;
            COLORREF Colour;
        };
        for (const Case& c : {Case{"only-a-plug-in.tpf", " (40x30)", Red}, Case{"bitmap.bmp", " (20x10)", Blue}}) {
            Expect(failures, user.Select(c.Name), std::string("no ") + c.Name + " in the list");
            Expect(failures, WaitUntil([&] { return user.ShowsPicture(c.Label, c.Colour); }),
                   std::string(c.Name) + " not shown: label \"" + user.Label() + "\"");
        }
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(OpenDialogPreviewTest, APlugInHangingInItsDecodeLeavesTheDialogAnsweringAndClosable) {
    LoadPlugIns({"tgate.spi", "tgood.spi"});
    const GateEvent entered("Entered", 100), open("Open", 100);
    Files.Write("hangs.tpf", TinyOf(40, 30, 100, tpf::Rgb(255, 0, 0)));
    Files.Write("bitmap.bmp", BlueBmp());
    const auto started = Clock::now();
    const std::vector<std::string> failures = RunDialog(
        [&](User& user, std::vector<std::string>& failures) {
            Expect(failures, user.Select("hangs.tpf"), "hangs.tpf not selected");
            Expect(failures, entered.WaitSet(), "the plug-in was not asked");
            Expect(failures, user.Answers(), "the dialog does not answer while the plug-in hangs");
            Expect(failures, user.ShowsNothing(), "the pane shows something while the plug-in hangs");
            // Past the limit the hung read is left behind: the next file is read all the same.
            Expect(failures, user.Select("bitmap.bmp"), "bitmap.bmp not selected");
            Expect(failures, WaitUntil([&] { return user.ShowsPicture(" (20x10)", Blue); }),
                   "the next file is not shown after a hang");
            Expect(failures, user.Answers(), "the dialog does not answer after the hang");
        },
        1s, [&] { open.Set(); });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_LT(Clock::now() - started, 30s) << "closing waited for the hung plug-in";
    // The program goes on while the preview is still inside the plug-in: its next load passes
    // the busy plug-in over and the next one decodes.
    graphics::TBitmap picture;
    EXPECT_TRUE(Host.LoadFromFile(Files.Write("normal.tpf", TinyOf(4, 3, 0, tpf::Rgb(0, 255, 0))), &picture));
    EXPECT_EQ(picture.Width(), 4);
    open.Set();  // lets the plug-in return, so its library can go
    const std::shared_ptr<plugins::PluginCalls> calls = Host.GetPlugIn(0)->Calls;
    EXPECT_TRUE(WaitUntil([&] {
        std::unique_lock<std::timed_mutex> lock(calls->Busy, std::try_to_lock);
        return lock.owns_lock();
    }));
}

TEST_F(OpenDialogPreviewTest, AReadNoLongerWantedIsAskedToStopThroughTheProgressCallback) {
    LoadPlugIns({"tgate.spi"});
    const GateEvent entered("Entered", 200), stopped("Stopped", 200);
    Files.Write("stoppable.tpf", TinyOf(40, 30, 200, tpf::Rgb(255, 0, 0)));
    Files.Write("bitmap.bmp", BlueBmp());
    const std::vector<std::string> failures = RunDialog([&](User& user, std::vector<std::string>& failures) {
        Expect(failures, user.Select("stoppable.tpf"), "stoppable.tpf not selected");
        Expect(failures, entered.WaitSet(), "the plug-in was not asked");
        Expect(failures, user.Select("bitmap.bmp"), "bitmap.bmp not selected");
        Expect(failures, stopped.WaitSet(), "the plug-in was not asked to stop");
        Expect(failures, WaitUntil([&] { return user.ShowsPicture(" (20x10)", Blue); }),
               "the next file is not shown after the stop");
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

TEST_F(OpenDialogPreviewTest, ALatePictureOfAnEarlierSelectionIsDropped) {
    LoadPlugIns({"tgate.spi"});
    const GateEvent firstEntered("Entered", 101), firstOpen("Open", 101);
    const GateEvent secondEntered("Entered", 102), secondOpen("Open", 102);
    Files.Write("first.tpf", TinyOf(40, 30, 101, tpf::Rgb(255, 0, 0)));
    Files.Write("second.tpf", TinyOf(20, 10, 102, tpf::Rgb(0, 0, 255)));
    const std::vector<std::string> failures = RunDialog([&](User& user, std::vector<std::string>& failures) {
        Expect(failures, user.Select("first.tpf"), "first.tpf not selected");
        Expect(failures, firstEntered.WaitSet(), "the first file was not read");
        Expect(failures, user.Select("second.tpf"), "second.tpf not selected");
        firstOpen.Set();  // the first picture comes, no longer wanted
        Expect(failures, secondEntered.WaitSet(), "the second file was not read");
        Expect(failures, HoldsFor([&] { return user.ShowsNothing(); }, 1s),
               "the pane showed the earlier selection: label \"" + user.Label() + "\"");
        secondOpen.Set();
        Expect(failures, WaitUntil([&] { return user.ShowsPicture(" (20x10)", Blue); }),
               "the second file is not shown: label \"" + user.Label() + "\"");
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
}

// One plug-in that faults in its decode per run: the pane stays empty, the dialog goes on
// showing other files, and the host sets the plug-in aside and says so once.
class OpenDialogPreviewFaultTest : public OpenDialogPreviewTest, public testing::WithParamInterface<const char*> {};

TEST_P(OpenDialogPreviewFaultTest, LeavesThePaneEmptyAndTheDialogAlive) {
    const std::string plugIn = GetParam();
    LoadPlugIns({plugIn});
    Files.Write("crashes.tpf", TinyOf(40, 30, 0, tpf::Rgb(255, 0, 0)));
    Files.Write("bitmap.bmp", BlueBmp());
    const std::vector<std::string> failures = RunDialog([&](User& user, std::vector<std::string>& failures) {
        Expect(failures, user.Select("crashes.tpf"), "crashes.tpf not selected");
        Expect(failures, WaitUntil([&] { return Host.HasNewlyFaulted(); }), "the plug-in did not fault");
        Expect(failures, user.Answers(), "the dialog does not answer after the fault");
        Expect(failures, user.ShowsNothing(), "the pane shows something after the fault");
        Expect(failures, user.Select("bitmap.bmp"), "bitmap.bmp not selected");
        Expect(failures, WaitUntil([&] { return user.ShowsPicture(" (20x10)", Blue); }),
               "the next file is not shown after the fault");
    });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(Host.TakeNewlyFaulted(), std::vector<std::string>{plugIn});
    EXPECT_TRUE(Host.GetPlugIn(0)->Faulted);
    graphics::TBitmap picture;
    EXPECT_FALSE(Host.LoadFromFile(Files.Path("crashes.tpf"), &picture));  // not asked again
    EXPECT_TRUE(Host.TakeNewlyFaulted().empty());
    UnloadLeftBehind(PluginFolder.Path(plugIn));
}

INSTANTIATE_TEST_SUITE_P(CrashingPlugins, OpenDialogPreviewFaultTest,
                         testing::Values("tnullwrite.spi", "trecurse.spi", "traise.spi", "tabort.spi"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
