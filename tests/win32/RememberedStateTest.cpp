// What the program remembers, put into the real windows and read back from them; the keeper's
// writes; the dialogs' folders after a load and a save.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "FormsFixture.h"
#include "TempFolder.h"
#include "app/RememberedState.h"
#include "app/SettingsFile.h"
#include "app/SettingsKeeper.h"
#include "app/StartShift.h"
#include "ui/FileDialogs.h"

namespace {

class RememberedStateTest : public FormsTest {
protected:
    // Returns the settings as the parser writes them out again, not the raw bytes: a file holding
    // "[Zoom]\n" comes back with a byte order mark and "\r\n". A file that is missing or can't be
    // read gives an empty string, so compare with a known text where that matters.
    static std::string Read(const std::string& path) {
        const std::optional<app::SettingsText> text = app::ReadSettingsFile(path);
        return text ? text->Bytes() : std::string();
    }
    TempFolder Folder;
};

// The primary monitor's area without the taskbar and other docked bars, in screen coordinates like
// those GetWindowRect gives.
RECT WorkArea() {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

}  // namespace

// A round trip: each value set here differs on purpose from a plain default where it can, goes
// into the forms, and must come back equal from CaptureSettings. The checks on captions and
// dialogs in between show that the forms themselves took the values.
TEST_F(RememberedStateTest, WhatIsPutIntoTheWindowsIsReadBackFromThem) {
    app::Settings s;
    s.MainPlace = app::Settings::Point{40, 30};
    s.MainSize = app::Settings::Size{700, 500};
    s.CutoutPlace = app::Settings::Point{300, 200};
    s.ZoomPlace = app::Settings::Point{100, 600};
    s.SizeDialogPlace = app::Settings::Point{10, 20};
    s.CutoutSize = app::Settings::Size{300, 200};
    s.CutoutReference = app::Settings::Size{300, 200};
    s.Snap = true;
    s.ZoomPercent = 50;
    s.Smooth = true;
    s.OpenFolder = Folder.Path("");
    s.SaveFolder = Folder.Path("");
    s.SaveType = 3;
    app::ApplySettings(s);
    // Lets messages still waiting in the queue run, so the forms have settled before they are
    // read.
    Pump();
    EXPECT_EQ(Form2->Caption(), "切り出し範囲(300,200)");
    EXPECT_EQ(Form4->Label1->Text(), "倍率(50%)");
    EXPECT_EQ(Form1->OpenDialog.InitialDir, Folder.Path(""));
    EXPECT_EQ(Form1->SaveDialog.FilterIndex, 3);
    EXPECT_EQ(app::CaptureSettings(), s);
}

TEST_F(RememberedStateTest, DamagedAndStaleValuesLeaveTheDesignedState) {
    // Taken before anything is applied, so it is the state to fall back to and to compare with at
    // the end.
    const app::Settings designed = app::CaptureSettings();
    EXPECT_EQ(Form2->Caption(), "切り出しウィンドウ");
    app::Settings s = designed;
    s.OpenFolder = Folder.Path("gone");  // no such folder
    s.SaveType = 9;                      // the save filter has three entries
    s.OpenType = "*.NOPE";              // no such plug-in now
    app::ApplySettings(s);
    // Type 9 is outside 1 to 3, and the open type's pattern matches no filter entry, so both
    // dialogs stay on their first entry.
    EXPECT_EQ(Form1->SaveDialog.FilterIndex, 1);
    EXPECT_EQ(Form1->OpenDialog.FilterIndex, 1);
    // The folder that is gone is asked about when the dialog opens: it starts where it would.
    std::vector<ui::FileDialogRequest> requests;
    // Stands in for the file dialog: it notes what was asked for and gives back no file, so the
    // click loads nothing.
    ui::TheSeam().FileDialog = [&](const ui::FileDialogRequest& r) -> std::optional<std::string> {
        requests.push_back(r);
        return std::nullopt;
    };
    ui::Guarded([] { Form1->Button1->Click(); });
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].InitialDir, "");
    // Taken out again because the function refers to the local list of requests, which is gone
    // when the test returns.
    ui::TheSeam().FileDialog = nullptr;
    s.OpenFolder.clear();
    // The designed settings change nothing at all, the caption included.
    app::ApplySettings(designed);
    // The comparison covers the values, but the caption needs its own check: applying a cutout
    // size normally puts that size in it, as in "(300,200)".
    EXPECT_EQ(app::CaptureSettings(), designed);
    EXPECT_EQ(Form2->Caption(), "切り出しウィンドウ");
}

TEST_F(RememberedStateTest, EveryWindowComesBackWhollyOnTheScreen) {
    const RECT work = WorkArea();
    app::Settings s = app::CaptureSettings();
    // Beyond the bottom right, far off the top left, off the left and bottom at once, and last a
    // corner that is on the screen while all but 10 pixels of the window's width would lie past
    // the right edge. The last one fails if only the corner is kept inside.
    const app::Settings::Point places[] = {{5000, 5000}, {-32000, -32000}, {-100, 5000}, {work.right - 10, work.top}};
    for (const app::Settings::Point& at : places) {
        SCOPED_TRACE(std::to_string(at.X) + "," + std::to_string(at.Y));
        s.MainPlace = s.CutoutPlace = s.ZoomPlace = s.SizeDialogPlace = at;
        s.MainSize = app::Settings::Size{32000, 32000};  // larger than the work area: cut to it
        app::ApplySettings(s);
        for (ui::TForm* form : std::initializer_list<ui::TForm*>{Form1, Form2, Form3, Form4}) {
            RECT r;
            // Measures the outer window, borders and title bar included, so a client area that
            // just fits is not enough.
            GetWindowRect(form->Handle(), &r);
            EXPECT_GE(r.left, work.left);
            EXPECT_GE(r.top, work.top);
            EXPECT_LE(r.right, work.right);
            EXPECT_LE(r.bottom, work.bottom);
        }
    }
}

TEST_F(RememberedStateTest, TheKeeperWritesAChangeOnceItStandsAndNothingElse) {
    const std::string path = Folder.Path("Trapella.ini");
    // A section and key the program doesn't use, to show later that a write keeps what it does not
    // understand.
    Folder.Write("Trapella.ini", {'[', 'N', 'e', 'w', ']', '\n', 'K', '=', '1', '\n'});
    const std::string before = Read(path);
    app::SettingsKeeper keeper(path, *app::ReadSettingsFile(path), false);
    // Two polls, because a change is written at the second poll that sees it; one alone would
    // prove nothing about the keeper staying quiet.
    keeper.Poll();
    keeper.Poll();
    EXPECT_EQ(Read(path), before) << "written though nothing changed";

    // At 70 the first poll only notes the new state, and the second finds it the same and writes
    // it. A value that moves between polls, as in a drag, is therefore not written at each stop.
    Form4->TrackBar1->SetPosition(70);
    keeper.Poll();  // seen once: a drag may still go on
    EXPECT_EQ(Read(path), before);
    keeper.Poll();  // stood for a poll: written, the unknown key kept
    const std::optional<app::SettingsText> written = app::ReadSettingsFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Get("Zoom", "Percent"), "70");
    EXPECT_EQ(written->Get("New", "K"), "1");

    // No poll has seen 80 yet, so only Finish can bring it into the file.
    Form4->TrackBar1->SetPosition(80);
    keeper.Finish();  // the end writes what has not been written yet
    EXPECT_EQ(app::ReadSettingsFile(path)->Get("Zoom", "Percent"), "80");
}

TEST_F(RememberedStateTest, ASettingsFileThatCannotBeWrittenIsLeftAloneSilently) {
    // Read-only: kept as it is.
    const std::string readOnly = Folder.Write("ro.ini", {'[', 'Z', 'o', 'o', 'm', ']', '\n'});
    SetFileAttributesW(ui::Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY);
    app::SettingsText text;
    text.Set("Zoom", "Percent", "60");
    EXPECT_FALSE(app::WriteSettingsFile(readOnly, text));
    // Still the bare section, without the Percent of 60 that the failed write carried. The byte
    // order mark and "\r\n" come from Read.
    EXPECT_EQ(Read(readOnly), "\xEF\xBB\xBF[Zoom]\r\n");
    // The attribute is cleared again because Windows refuses to delete a read-only file, which
    // would get in the way of removing the folder.
    SetFileAttributesW(ui::Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);
    // A file where its folder should be made.
    Folder.Write("blocked", {'x'});
    // The path needs a folder named blocked, but a file has that name, so the folder can't be made
    // and the write must report failure.
    EXPECT_FALSE(app::WriteSettingsFile(Folder.Path("blocked\\Trapella.ini"), text));
    // A folder that can be made, in a name beyond the ANSI code page.
    const std::string unicode = Folder.Path("設定 ✓\\Trapella.ini");
    EXPECT_TRUE(app::WriteSettingsFile(unicode, text));
    EXPECT_EQ(app::ReadSettingsFile(unicode)->Get("Zoom", "Percent"), "60");
    // Takes away what the write made, the file first, since RemoveDirectoryW removes only an empty
    // folder.
    DeleteFileW(ui::Wide(unicode).c_str());
    RemoveDirectoryW(ui::Wide(Folder.Path("設定 ✓")).c_str());
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(RememberedStateTest, EachDialogStartsWhereItWasLastUsed) {
    std::vector<ui::FileDialogRequest> requests;
    std::string answer;
    // The answer is read at the time of each click, so changing the variable between clicks
    // chooses the next file without setting the seam again.
    ui::TheSeam().FileDialog = [&](const ui::FileDialogRequest& r) -> std::optional<std::string> {
        requests.push_back(r);
        return answer;
    };
    answer = Folder.Write("a.bmp", {});  // an empty logo file loads as an empty picture
    ui::Guarded([] { Form1->Button1->Click(); });
    answer = Folder.Path("cut.bmp");
    ui::Guarded([] { Form1->Button2->Click(); });
    ui::Guarded([] { Form1->Button1->Click(); });
    ui::Guarded([] { Form1->Button2->Click(); });
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].InitialDir, "");
    // The save dialog still has no folder although a file was just opened from one: the two
    // dialogs remember their folders separately, and only the third and fourth requests start in
    // the used folder.
    EXPECT_EQ(requests[1].InitialDir, "");
    EXPECT_EQ(requests[2].InitialDir, Folder.Path(""));
    EXPECT_EQ(requests[3].InitialDir, Folder.Path(""));
    const app::Settings now = app::CaptureSettings();
    EXPECT_EQ(now.OpenFolder, Folder.Path(""));
    EXPECT_EQ(now.SaveFolder, Folder.Path(""));
}

TEST_F(RememberedStateTest, TheEndOfTheWindowsSessionWritesWhatChanged) {
    const std::string path = Folder.Path("Trapella.ini");
    app::SettingsKeeper keeper(path, app::SettingsText{}, false);
    // The window's message handler reaches the keeper through this global pointer. The keeper is a
    // local, so the pointer is cleared right after the messages, before an ASSERT could leave the
    // test early with it still set.
    app::TheSettingsKeeper = &keeper;
    Form4->TrackBar1->SetPosition(30);
    // The third argument tells whether the session really ends. With FALSE the 30 must not reach
    // the disk; with TRUE it must be written before SendMessageW returns, as no poll follows.
    SendMessageW(Form1->Handle(), WM_ENDSESSION, FALSE, 0);  // the session goes on: nothing
    EXPECT_FALSE(app::ReadSettingsFile(path));
    SendMessageW(Form1->Handle(), WM_ENDSESSION, TRUE, 0);
    app::TheSettingsKeeper = nullptr;
    const std::optional<app::SettingsText> written = app::ReadSettingsFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->Get("Zoom", "Percent"), "30");
}

TEST_F(RememberedStateTest, AMaximisedMainWindowKeepsItsNormalPlaceAndSize) {
    // The normal bounds are set before maximising, so the capture has a place and size to find
    // that differ from those of the window on the screen.
    Form1->SetBounds(50, 60, 700, 500);
    Form1->Show();
    ShowWindow(Form1->Handle(), SW_MAXIMIZE);
    Pump();
    const app::Settings s = app::CaptureSettings();
    EXPECT_TRUE(s.MainMaximised);
    EXPECT_EQ(s.MainPlace, (app::Settings::Point{50, 60}));
    EXPECT_EQ(s.MainSize, (app::Settings::Size{700, 500}));
    // Minimised from there, it still comes back maximised: nothing to write.
    ShowWindow(Form1->Handle(), SW_MINIMIZE);
    Pump();
    // Equal as a whole, so the maximised flag is still set although the window is now an icon. A
    // capture that asked only for the current state would differ here and cause a write.
    EXPECT_EQ(app::CaptureSettings(), s);
    // Restoring a window that was minimised while maximised brings it back maximised, which is the
    // state the next step has to undo.
    ShowWindow(Form1->Handle(), SW_RESTORE);
    Pump();
    // Put back as remembered: not maximised, at its normal place.
    app::Settings normal = s;
    normal.MainMaximised = false;
    app::ApplySettings(normal);
    EXPECT_FALSE(IsZoomed(Form1->Handle()));
    EXPECT_EQ(app::CaptureSettings().MainSize, (app::Settings::Size{700, 500}));
}

TEST_F(RememberedStateTest, AFileThatIsThereButCannotBeReadIsNeverReplaced) {
    const std::string path = Folder.Write("Trapella.ini", {'[', 'Z', 'o', 'o', 'm', ']', '\n'});
    // Opened with share mode 0, so while this handle lives any other attempt to read the file
    // fails though the file exists.
    HANDLE held = CreateFileW(ui::Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    bool unreadable = false;
    EXPECT_FALSE(app::ReadSettingsFile(path, &unreadable));
    EXPECT_TRUE(unreadable);
    // Released before the keeper starts: from here on the file could be written, so it is the
    // keeper's own restraint that is tested, over two polls and Finish.
    CloseHandle(held);
    app::SettingsKeeper keeper(path, app::SettingsText{}, true, false);
    Form4->TrackBar1->SetPosition(40);
    keeper.Poll();
    keeper.Poll();
    keeper.Finish();
    EXPECT_EQ(Read(path), "\xEF\xBB\xBF[Zoom]\r\n");
    // Starts as true so that the check below shows the call itself setting it to false: a missing
    // file is not an unreadable one.
    bool missing = true;
    EXPECT_FALSE(app::ReadSettingsFile(Folder.Path("none.ini"), &missing));
    EXPECT_FALSE(missing);
}

namespace {

// Pumps messages for the given time, so the keeper's timers run.
void PumpFor(int milliseconds) {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
    while (GetTickCount64() < end) {
        ui::Application->ProcessMessages();
        Sleep(10);
    }
}

// Puts the key into the system's real input, so it goes to whichever window is in front, and stays
// down until the matching call with false.
void Shift(bool down) { keybd_event(VK_SHIFT, 0, down ? 0 : KEYEVENTF_KEYUP, 0); }

}  // namespace

TEST_F(RememberedStateTest, OnlyShiftHeldInTheWindowsAtStartGoesBackToTheDesignedState) {
    const app::Settings designed = app::CaptureSettings();
    Form1->Show();
    SetForegroundWindow(Form1->Handle());
    Pump();
    const struct {
        const char* Name;
        int HoldMilliseconds;  // 0: not pressed
        bool InAnotherWindow;
        bool Undone;
    } cases[] = {
        {"no Shift", 0, false, false},
        {"Shift for a capital letter", 40, false, false},
        {"Shift held in another window", 600, true, false},
        {"Shift held in ours", 600, false, true},
    };
    // The slider goes to 60 before the watch starts. Only a Shift held for 600 ms in the program's
    // own window may bring it back to the designed 100; 40 ms is too short, and the other window
    // doesn't count.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Made before the StartShift, which is given a reference to it: locals go in reverse
        // order, so the watch is gone before its keeper.
        app::SettingsKeeper keeper(Folder.Path("Trapella.ini"), app::SettingsText{}, false);
        Form4->TrackBar1->SetPosition(60);  // the remembered state, applied at start
        app::StartShift startShift;
        startShift.WatchLate(keeper, designed, "切り出しウィンドウ");
        HWND other = nullptr;
        if (c.InAnotherWindow) {
            other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);
            SetForegroundWindow(other);
        }
        PumpFor(50);
        if (c.HoldMilliseconds) {
            Shift(true);
            PumpFor(c.HoldMilliseconds);
            Shift(false);
        }
        // Time for checks after the key is up, so a late reaction to a short press would still
        // show.
        PumpFor(300);
        if (other) DestroyWindow(other);
        SetForegroundWindow(Form1->Handle());
        EXPECT_EQ(Form4->TrackBar1->Position(), c.Undone ? 100 : 60);
        Form4->TrackBar1->SetPosition(100);
    }
}

// The same rule on the test's own clock and Shift key, through the seam: each check is made by
// the test at the time it says, with no real time passing (nothing is pumped, so the watch's own
// timer never checks in between).
TEST_F(RememberedStateTest, TheStartsShiftCountsWhenHeldInOurWindowsWithinTwoSeconds) {
    const app::Settings designed = app::CaptureSettings();
    app::Settings remembered = designed;
    remembered.ZoomPercent = 60;
    remembered.CutoutSize = remembered.CutoutReference = app::Settings::Size{300, 200};
    std::uint64_t now = 0;
    bool shift = false;
    // Both functions refer to the locals, so the test sets the time and the key simply by
    // assigning to now and shift.
    ui::TheSeam().TickCount = [&] { return now; };
    ui::TheSeam().ShiftDown = [&] { return shift; };
    // Not zero, so the two seconds must be counted from the start of the watch and not from the
    // clock's own zero.
    const std::uint64_t start = 86400000;  // a machine up for a day
    // Shift must be found down at three checks in a row, the last no later than 2000 ms. With
    // 1800, 1900 and 2000 that is just met; with 2000, 2100 and 2200 only one find falls inside;
    // 100, 200, 400 and 500 make two runs of two. OverAt is the time of the third find, or 2000
    // when the watch runs out.
    const struct {
        const char* Name;
        bool HeldAtStart;
        std::vector<int> DownAt;  // the checks, in ms after the watch began, that find Shift down
        bool InAnotherWindow;
        bool Undone;
        int OverAt;  // the check after which the watch is over
    } cases[] = {
        {"no Shift", false, {}, false, false, 2000},
        {"held in ours from the start", false, {0, 100, 200}, false, true, 200},
        {"held in ours until the last check", false, {1800, 1900, 2000}, false, true, 2000},
        {"held only after two seconds", false, {2000, 2100, 2200}, false, false, 2000},
        {"down at two checks: a capital letter", false, {300, 400}, false, false, 2000},
        {"let go between", false, {100, 200, 400, 500}, false, false, 2000},
        {"held in another program's window", false, {0, 100, 200}, true, false, 2000},
        {"held at start: no watch, the file was never read", true, {0, 100, 200}, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Folder.Path("Trapella.ini");
        app::ApplySettings(remembered);
        Form1->Show();
        HWND other = nullptr;
        if (c.InAnotherWindow) {
            other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                    nullptr, nullptr);
            SetForegroundWindow(other);
        } else {
            SetForegroundWindow(Form1->Handle());
        }
        Pump();
        // Windows may refuse to bring a window to the front, and then the case would test the
        // wrong one, so the test stops here instead.
        ASSERT_EQ(GetForegroundWindow(), c.InAnotherWindow ? other : Form1->Handle());
        app::SettingsText text;
        text.Set("New", "K", "1");
        app::SettingsKeeper keeper(path, text, false);

        now = start;
        // Must be set before the StartShift is made, since HeldAtStart reports the key as it was
        // at that moment.
        shift = c.HeldAtStart;
        app::StartShift startShift;
        EXPECT_EQ(startShift.HeldAtStart(), c.HeldAtStart);
        startShift.WatchLate(keeper, designed, "切り出しウィンドウ");
        int overAt = -1;
        // Runs one check every 100 ms of test time and keeps the time of the first that returns
        // false. It goes on to 2500, past the limit, so a watch that ends late shows its time and
        // one that doesn't end leaves -1.
        for (int t = 0; t <= 2500 && overAt < 0; t += 100) {
            now = start + static_cast<std::uint64_t>(t);
            shift = std::find(c.DownAt.begin(), c.DownAt.end(), t) != c.DownAt.end();
            if (!startShift.Check()) overAt = t;
        }
        shift = false;
        EXPECT_EQ(overAt, c.OverAt);
        EXPECT_FALSE(startShift.Check()) << "a watch that is over checks again";
        if (other) DestroyWindow(other);

        EXPECT_EQ(Form4->TrackBar1->Position(), c.Undone ? 100 : 60);
        EXPECT_EQ(Form2->Caption(), c.Undone ? "切り出しウィンドウ" : "切り出し範囲(300,200)");
        // Gone back: a fresh file at the end, without what the file read at start held.
        keeper.Finish();
        const std::optional<app::SettingsText> written = app::ReadSettingsFile(path);
        // Without the undo the windows stand as they did when the keeper was made, so Finish has
        // nothing to write and no file appears.
        EXPECT_EQ(written.has_value(), c.Undone);
        if (written) {
            EXPECT_EQ(written->Get("Zoom", "Percent"), "100");
            EXPECT_EQ(written->Get("Cutout", "Height"), "240");
            EXPECT_FALSE(written->Get("New", "K"));
        }
        // The next case uses the same path, and a file left here would look like one it had
        // written.
        DeleteFileW(ui::Wide(path).c_str());
    }
}

// Once the program ends, a Shift held late changes nothing: the windows are going.
TEST_F(RememberedStateTest, TheStartsShiftIsNotWatchedAfterTheEnd) {
    const app::Settings designed = app::CaptureSettings();
    std::uint64_t now = 0;
    ui::TheSeam().TickCount = [&] { return now; };
    ui::TheSeam().ShiftDown = [] { return false; };
    Form1->Show();
    SetForegroundWindow(Form1->Handle());
    Pump();
    Form4->TrackBar1->SetPosition(60);
    app::SettingsKeeper keeper(Folder.Path("Trapella.ini"), app::SettingsText{}, false);
    app::StartShift startShift;
    startShift.WatchLate(keeper, designed, "切り出しウィンドウ");
    // The key goes down only after the watch has begun, so it doesn't count as held at start. The
    // check at 0 is the first find; those at 100 and 200 would make three and undo the 60, if
    // Finish did not end the watch between them.
    ui::TheSeam().ShiftDown = [] { return true; };
    EXPECT_TRUE(startShift.Check());
    keeper.Finish();
    now = 100;
    EXPECT_FALSE(startShift.Check());
    now = 200;
    EXPECT_FALSE(startShift.Check());
    EXPECT_EQ(Form4->TrackBar1->Position(), 60);
}
