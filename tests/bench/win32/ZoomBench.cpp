// A slider step with なめらか on, in the running program's windows under Wine or Windows: the
// time from the slider's new position until the main and cut-out windows have repainted, beside
// the resample alone in the same process (the benchmark's figure) and a plain copy of the
// source's bytes (the floor).
//   trapella_zoom_bench.exe
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "app/Forms.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "graphics/ParallelParts.h"
#include "graphics/Resample.h"
#include "graphics/ResampleKernels.h"
#include "ui/Application.h"
#include "zoom/Unit4.h"

#include "../Photo.h"

namespace {

double Now() {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

// The best of a few runs, in milliseconds; run(i) is told which run it is and says how long
// the part that counts took.
double Best(const std::function<double(int)>& run, int runs = 5) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i) best = std::min(best, run(i));
    return best;
}

double Timed(const std::function<void()>& run) {
    const double start = Now();
    run();
    return Now() - start;
}

}  // namespace

int wmain() {
    ui::Application->Initialize();
    app::CreateForms();
    const graphics::TBitmap photo = bench::Photo(6000, 4000);
    Form1->Image1->Picture().Assign(photo);
    Form1->FullSizeBitmap->Assign(photo);
    Form4->CheckBox1->SetChecked(true);
    ui::Application->ProcessMessages();

    static const char* const isas[] = {"plain", "SSE2", "AVX2"};
    std::printf("%s, %d threads\n", isas[static_cast<int>(graphics::resample::BestIsa())], graphics::Cores());
    std::printf("6000x4000, なめらか on; best of 5, ms\n%-8s %10s %10s %8s %8s\n", "percent", "step+paint", "resample",
                "ratio", "copy");
    std::vector<std::uint8_t> copy(photo.BitsSize());
    const double floor = Best([&](int) { return Timed([&] { std::memcpy(copy.data(), photo.ConstBits(), copy.size()); }); });
    for (int percent : {10, 25, 50, 75, 90}) {
        // Each run a step of one, as the slider's arrow keys make it.
        const double step = Best([&](int) {
            Form4->TrackBar1->SetPosition(percent + 1);
            ui::Application->ProcessMessages();
            return Timed([&] {
                Form4->TrackBar1->SetPosition(percent);
                RedrawWindow(Form1->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                RedrawWindow(Form2->Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                GdiFlush();
            });
        });
        const int w = 6000 * percent / 100, h = 4000 * percent / 100;
        const double resample = Best([&](int) { return Timed([&] { graphics::ResampleLanczos(photo, w, h); }); });
        std::printf("%-8d %10.1f %10.1f %8.2f %8.1f\n", percent, step, resample, step / resample, floor);
    }
    app::DestroyForms();
    return 0;
}
