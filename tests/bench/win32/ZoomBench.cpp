// The program's own windows with a camera-size picture, under Wine or Windows: opening a bitmap
// through the load command until both windows have painted it, and slider steps until the main
// and cut-out windows have repainted, each beside a floor measured in the same run (a plain read
// of the file; the same step on a 1 MP picture; a plain copy of the source the screen shows; the
// resampler making the screen's output alone); and the peak memory of a process that opens the
// picture and zooms it to 200 % with "なめらか", over the idle program.
//   trapella_zoom_bench.exe              every figure, the pictures made in a temporary folder
//   trapella_zoom_bench.exe --peak FILE  (used by the above) that process
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/Forms.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "graphics/BmpWriter.h"
#include "graphics/ParallelParts.h"
#include "graphics/Resample.h"
#include "graphics/ResampleKernels.h"
#include "ui/Application.h"
#include "ui/Files.h"
#include "ui/Win.h"
#include "zoom/Unit4.h"

#include <psapi.h>

#include "../Photo.h"
#include "BenchProcess.h"

namespace {

using graphics::TBitmap;

// The best of a few runs, in milliseconds; prepare runs untimed before each.
double Best(const std::function<void()>& run, const std::function<void()>& prepare = {}, int runs = 5) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        if (prepare) prepare();
        const double start = bench::Now();
        run();
        best = std::min(best, bench::Now() - start);
    }
    return best;
}

// Both windows painted: what a user sees once the command is done.
void Painted() {
    RedrawWindow(Form1->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    RedrawWindow(Form2->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    GdiFlush();
}

void Slide(int percent) {
    Form4->TrackBar1->SetPosition(percent);
    Painted();
}

// The floor of the open: the file read into memory allocated for it.
void PlainRead(const std::string& name) {
    const std::vector<std::uint8_t> bytes = ui::ReadWholeFile(name);
    volatile std::uint8_t sink = bytes[bytes.size() / 2];
    (void)sink;
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters = {sizeof(counters)};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters;
}

// The part of the zoomed picture the main window shows (scrolled to its top left).
graphics::Rect Visible() {
    RECT client;
    GetClientRect(Form1->Handle(), &client);
    return graphics::Rect{0, 0, std::min<int>(client.right, Form1->Image1->Width()),
                          std::min<int>(client.bottom, Form1->Image1->Height())};
}

void StartForms() {
    ui::Application->Initialize();
    app::CreateForms();
    Form1->Show();  // as the message loop shows it: a hidden window is never painted
    ui::Application->ProcessMessages();
}

int Peak(const std::string& file) {
    StartForms();
    const SIZE_T idle = Memory().WorkingSetSize;
    Form1->LoadPicture(file);
    Painted();
    Form4->CheckBox1->SetChecked(true);
    try {
        Slide(200);
    } catch (const std::exception& e) {
        std::printf("(200 %% fails: %s) ", e.what());
    }
    ui::Application->ProcessMessages();
    const double picture = double(Form1->FullSizeBitmap->BitsSize());
    const double over = double(Memory().PeakWorkingSetSize - idle);
    std::printf("%.0f MB over the idle program, %.2fx the picture's %.0f MB\n", over / (1 << 20), over / picture,
                picture / (1 << 20));
    app::DestroyForms();
    return 0;
}

std::string PeakOf(const std::string& file) { return bench::RunThisProgram(L"--peak \"" + ui::Wide(file) + L"\""); }

// One slider step to percent, from the magnification next to it, until both windows have
// repainted; -1 where the program refuses it ("システム リソースが足りません").
double Step(int percent) {
    try {
        return Best([&] { Slide(percent); }, [&] { Slide(percent == 200 ? 199 : percent + 1); });
    } catch (const std::exception&) {
        return -1;
    }
}

std::string Figure(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return ms < 0 ? "fails" : text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--peak") return Peak(ui::Narrow(argv[2]));
    const std::string folder = bench::TempFolder(L"trapella-zoom-bench-");
    const std::string large = folder + "\\large.bmp", small = folder + "\\small.bmp";
    ui::WriteFileReplacing(large, graphics::WriteBmp(bench::Photo(12000, 8000)));
    ui::WriteFileReplacing(small, graphics::WriteBmp(bench::Photo(1155, 866)));
    StartForms();
    static const char* const isas[] = {"plain", "SSE2", "AVX2"};
    std::printf("resampler: %s, %d threads\n\n", isas[static_cast<int>(graphics::resample::BestIsa())],
                graphics::Cores());

    std::printf("Opening the 12000x8000 24-bit BMP until both windows show it, best of 5, ms:\n");
    PlainRead(large);  // in the page cache for both
    const double read = Best([&] { PlainRead(large); });
    const double open = Best([&] { Form1->LoadPicture(large); Painted(); });
    std::printf("  open %.1f, plain read of the file %.1f: %.2fx\n\n", open, read, open / read);

    std::printf("A slider step until the main and cut-out windows have repainted, best of 5, ms:\n");
    std::printf("%-8s %-8s %12s %12s %8s\n", "percent", "scaling", "12000x8000", "1155x866", "ratio");
    const int steps[] = {100, 101, 150, 200};
    double figures[2][2][4];
    for (int picture = 0; picture < 2; ++picture) {
        Slide(100);
        Form1->LoadPicture(picture == 0 ? large : small);
        Painted();
        for (int smooth = 0; smooth < 2; ++smooth) {
            Form4->CheckBox1->SetChecked(smooth == 1);
            for (int i = 0; i < 4; ++i) figures[picture][smooth][i] = Step(steps[i]);
        }
    }
    for (int smooth = 0; smooth < 2; ++smooth)
        for (int i = 0; i < 4; ++i)
            std::printf("%-8d %-8s %12s %12s %8.2f\n", steps[i], smooth ? "smooth" : "nearest",
                        Figure(figures[0][smooth][i]).c_str(), Figure(figures[1][smooth][i]).c_str(),
                        figures[0][smooth][i] / figures[1][smooth][i]);

    std::printf("\nBelow 100 %% on the 12000x8000 picture, beside what the screen's pixels cost alone, ms:\n");
    std::printf("%-8s %10s %10s %10s %8s %12s %10s %8s\n", "percent", "screen", "nearest", "copy", "ratio", "smooth",
                "resample", "ratio");
    Slide(100);
    Form1->LoadPicture(large);
    Painted();
    const TBitmap& full = *Form1->FullSizeBitmap;
    for (const int percent : {10, 25, 50, 75, 99}) {
        Form4->CheckBox1->SetChecked(false);
        const double nearest = Step(percent);
        const graphics::Rect visible = Visible();
        // The source rows and columns the screen shows, copied plainly; and the resampler making
        // the screen's pixels from a picture of just that part.
        const int width = std::min(full.Width(), visible.Width() * 100 / percent);
        const int height = std::min(full.Height(), visible.Height() * 100 / percent);
        std::vector<std::uint8_t> copy(std::size_t(width) * 3 * height);
        const double floor = Best([&] {
            for (int y = 0; y < height; ++y)
                std::memcpy(copy.data() + std::size_t(y) * width * 3, full.Scanline(y), std::size_t(width) * 3);
        });
        TBitmap part(graphics::PixelFormat::pf24bit);
        part.SetSize(width, height);
        part.CopyRect(graphics::Rect{0, 0, width, height}, full, graphics::Rect{0, 0, width, height});
        const double resample = Best([&] { graphics::ResampleLanczos(part, visible.Width(), visible.Height()); });
        Form4->CheckBox1->SetChecked(true);
        const double smooth = Step(percent);
        const std::string screen = std::to_string(visible.Width()) + "x" + std::to_string(visible.Height());
        std::printf("%-8d %10s %10s %10.1f %8.2f %12s %10.1f %8.2f\n", percent, screen.c_str(), Figure(nearest).c_str(),
                    floor, nearest / floor, Figure(smooth).c_str(), resample, smooth / resample);
    }
    app::DestroyForms();

    std::printf("\nPeak working set, opening the 12000x8000 BMP and zooming it to 200 %% with なめらか:\n  %s\n",
                PeakOf(large).c_str());
    DeleteFileW(ui::Wide(large).c_str());
    DeleteFileW(ui::Wide(small).c_str());
    RemoveDirectoryW(ui::Wide(folder).c_str());
    return 0;
}
