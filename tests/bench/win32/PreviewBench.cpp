// The open dialog's preview of big pictures read by the bundled plug-ins, as the dialog runs it:
// a worker reads and reduces the picture while the window thread pumps its messages, takes the
// result and paints the pane. Prints, for each file, the longest the window thread spent on one
// message from the request until the pane was painted, the time until then, and a plain read of
// the file beside it (the floor).
//   trapella_preview_bench.exe FILE... (the plug-ins are those beside Trapella.exe in the tree)
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "BenchProcess.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"
#include "ui/PreviewPane.h"
#include "ui/PreviewWorker.h"
#include "ui/Win.h"

namespace {

constexpr UINT DoneMessage = WM_APP + 7;
constexpr int PaneWidth = 220, PaneHeight = 250;  // the pane at 96 DPI in a dialog of its usual size

std::optional<ui::PanePicture> Shown;

LRESULT CALLBACK PaneProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DRAWITEM) {
        ui::DrawPreviewPane(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), Shown ? &Shown->Picture : nullptr);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Figures {
    double LongestMessage = 0, UntilShown = 0;
};

Figures Preview(HWND frame, HWND pane, const ui::PreviewSource& source, const std::string& file) {
    Shown.reset();
    InvalidateRect(pane, nullptr, TRUE);
    UpdateWindow(frame);
    ui::PreviewWorker worker(frame, DoneMessage, source);
    Figures f;
    const double start = bench::Now();
    worker.Request(file, PaneWidth, PaneHeight);
    bool painted = false;
    while (!painted && bench::Now() - start < 60000) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        const double begin = bench::Now();
        if (msg.message == DoneMessage && msg.hwnd == frame) {
            Shown = worker.Take();
            InvalidateRect(pane, nullptr, FALSE);
            UpdateWindow(frame);  // the paint, as the dialog's own pane gets it
            painted = true;
        } else {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        f.LongestMessage = std::max(f.LongestMessage, bench::Now() - begin);
    }
    f.UntilShown = bench::Now() - start;
    if (!Shown) f.UntilShown = -1;
    return f;
}

std::string PluginFolder() {
    const std::string self = bench::ThisProgram();
    // build/<tree>/tests/bench/win32/ → build/<tree>/src/
    std::string folder = self.substr(0, self.find_last_of('\\'));
    for (int i = 0; i < 3; ++i) folder = folder.substr(0, folder.find_last_of('\\'));
    return folder + "\\src";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    plugins::TSusiePlugIn host;
    if (host.LoadPlugIns(PluginFolder() + "\\*.SPI") == 0) {
        std::printf("no plug-ins in %s\n", PluginFolder().c_str());
        return 1;
    }
    WNDCLASSW frameClass = {};
    frameClass.lpfnWndProc = PaneProc;
    frameClass.hInstance = GetModuleHandleW(nullptr);
    frameClass.lpszClassName = L"TrapellaPreviewBench";
    RegisterClassW(&frameClass);
    HWND frame = CreateWindowExW(0, frameClass.lpszClassName, L"preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 PaneWidth + 40, PaneHeight + 60, nullptr, nullptr, frameClass.hInstance, nullptr);
    HWND pane = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, 10, 10, PaneWidth,
                                PaneHeight, frame, nullptr, frameClass.hInstance, nullptr);
    const ui::PreviewSource source{host.PreviewDecoder(), std::chrono::milliseconds(60000)};
    for (int i = 1; i < argc; ++i) {
        const std::string file = ui::Narrow(argv[i]);
        Figures best{1e300, 1e300};
        double read = 1e300;
        for (int run = 0; run < 3; ++run) {
            const Figures f = Preview(frame, pane, source, file);
            best.LongestMessage = std::min(best.LongestMessage, f.LongestMessage);
            best.UntilShown = std::min(best.UntilShown, f.UntilShown);
            const double start = bench::Now();
            const bool got = !ui::ReadWholeFile(file).empty();
            if (got) read = std::min(read, bench::Now() - start);
        }
        std::printf("%s: longest message on the window thread %.2f ms; shown after %.0f ms; plain read of the file %.1f ms\n",
                    file.c_str(), best.LongestMessage, best.UntilShown, read);
    }
    DestroyWindow(frame);
    return 0;
}
