// Loading big pictures in the Windows build, each figure beside a floor measured in the same
// run: a plain read of the same file into fresh memory. Peak memory is the peak working set of
// a process of its own that does one load and nothing else.
//   trapella_load_bench.exe            every figure, the pictures made in a temporary folder
//   trapella_load_bench.exe --peak WHAT FILE    (used by the above) one WHAT in this process
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"
#include "plugins/TSPlug.h"
#include "ui/Files.h"
#include "ui/PreviewPicture.h"
#include "ui/Win.h"

#include <psapi.h>

#include "BenchProcess.h"
#include "LoadSteps.h"
#include "../Photo.h"

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;

// The open dialog's preview pane at the dialog's usual size.
constexpr int PaneWidth = 165, PaneHeight = 170;

// Both in milliseconds. Ratios are taken between the Best values; Median is printed to show how
// far the runs spread.
struct Timing {
    double Best, Median;
};

// Best and median of a few runs, in milliseconds.
Timing Time(const std::function<void()>& run, int runs = 7) {
    std::vector<double> times;
    run();  // warm-up: file in the page cache, code paged in
    for (int i = 0; i < runs; ++i) {
        const double start = bench::Now();
        run();
        times.push_back(bench::Now() - start);
    }
    // Sorted upwards, the front is the fastest run and, of seven, index 3 is the middle one. An
    // even count would give the upper of the two middle runs.
    std::sort(times.begin(), times.end());
    return Timing{times.front(), times[times.size() / 2]};
}

// The floor: the file read into memory allocated for it.
void PlainRead(const std::string& name) {
    HANDLE file = CreateFileW(ui::Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    // malloc does not clear the block, so the cost of touching new pages falls within the timed
    // read.
    auto* memory = static_cast<std::uint8_t*>(std::malloc(static_cast<size_t>(size.QuadPart)));
    size_t done = 0;
    while (done < static_cast<size_t>(size.QuadPart)) {
        DWORD got = 0;
        // ReadFile counts in a DWORD, so one call asks for 1 GB at most and the loop goes on from
        // done. The 12000 x 8000 BMP, about 288 MB, fits in one request.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(static_cast<size_t>(size.QuadPart) - done, 1u << 30));
        if (!ReadFile(file, memory + done, want, &got, nullptr) || got == 0) break;
        done += got;
    }
    CloseHandle(file);
    // The volatile read uses the buffer, so the compiler cannot treat the work on it as unneeded.
    volatile std::uint8_t sink = memory[done / 2];
    (void)sink;
    std::free(memory);
}

// The peak is a high-water mark for the whole life of the process and does not fall when memory is
// freed. That is why a load is measured in a process of its own.
double PeakMegabytes() {
    PROCESS_MEMORY_COUNTERS counters = {sizeof(counters)};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return static_cast<double>(counters.PeakWorkingSetSize) / (1 << 20);
}

// Runs this program with --peak WHAT FILE and returns what it prints.
std::string PeakOf(const std::string& what, const std::string& file) {
    // The path is quoted because a temporary folder's name may hold spaces.
    return bench::RunThisProgram(L"--peak " + ui::Wide(what) + L" \"" + ui::Wide(file) + L"\"");
}

// Runs in the child process. The peak before the work is printed too, so that the program's own
// share can be told from the load's.
int Peak(const std::string& what, const std::string& file) {
    const double before = PeakMegabytes();
    TBitmap full, displayed;
    // Any word but "load" means the plain read; the parent passes "read".
    if (what == "load") bench::LoadBmpFile(file, full, displayed);
    else PlainRead(file);
    std::printf("%.0f MB (%.0f MB before)\n", PeakMegabytes(), before);
    return 0;
}

// For example, a best of 150 ms against a floor of 100 ms prints as 1.50x.
void Report(const char* what, Timing t, Timing floor) {
    std::printf("  %-44s %8.1f ms (median %8.1f)  %.2fx the plain read\n", what, t.Best, t.Median, t.Best / floor.Best);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // This has to come before the folder is made: the child does its one task and leaves, instead
    // of making pictures and starting children of its own.
    if (argc == 4 && std::wstring(argv[1]) == L"--peak") return Peak(ui::Narrow(argv[2]), ui::Narrow(argv[3]));
    const std::string folder = bench::TempFolder(L"trapella-bench-");
    std::vector<std::string> made;
    // Each path is also noted in made, the list that the clean-up at the end works through.
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder + "\\" + name;
        ui::WriteFileReplacing(path, bytes);
        made.push_back(path);
        return path;
    };

    for (const auto& [width, height] : {std::pair{6000, 4000}, std::pair{12000, 8000}}) {
        const std::string bmp =
            write("photo" + std::to_string(width) + ".bmp", graphics::WriteBmp(bench::Photo(width, height)));
        std::printf("%dx%d 24-bit BMP:\n", width, height);
        // Measured anew for each file, since a ratio means something only against a read of the
        // same file.
        const Timing floor = Time([&] { PlainRead(bmp); });
        std::printf("  %-44s %8.1f ms (median %8.1f)\n", "plain read into fresh memory", floor.Best, floor.Median);
        // The bitmaps live inside the lambda, so every run starts with empty ones and freeing them
        // is part of the time.
        Report("load (read, decode, FullSizeBitmap)", Time([&] {
                   TBitmap full, displayed;
                   bench::LoadBmpFile(bmp, full, displayed);
               }),
               floor);
        Report("open dialog's preview", Time([&] { ui::LoadPanePicture(bmp, PaneWidth, PaneHeight); }), floor);
        // Each PeakOf starts another process, which opens the same file, so the file must still be
        // there.
        std::printf("  peak working set: plain read %s; load %s\n", PeakOf("read", bmp).c_str(),
                    PeakOf("load", bmp).c_str());
    }

    {
        const std::string jpeg = write("photo.jpg", graphics::WriteJpeg(bench::Photo(6000, 4000)));
        std::printf("6000x4000 baseline JPEG (%lu KB):\n",
                    static_cast<unsigned long>(ui::ReadWholeFile(jpeg).size() / 1024));
        const Timing floor = Time([&] { PlainRead(jpeg); });
        std::printf("  %-44s %8.1f ms (median %8.1f)\n", "plain read into fresh memory", floor.Best, floor.Median);
        Report("open dialog's preview", Time([&] { ui::LoadPanePicture(jpeg, PaneWidth, PaneHeight); }), floor);
        const std::vector<std::uint8_t> file = ui::ReadWholeFile(jpeg);
        // The bytes are already in memory, so this leaves out the file reading that the preview
        // figure above includes.
        Report("  of which the decode of the read file", Time([&] {
                   TBitmap picture;
                   graphics::ReadJpegPreview(file.data(), file.size(), PaneWidth, PaneHeight, picture);
               }),
               floor);
        plugins::TSusiePlugIn host;
        // The bundled plug-ins sit beside the program, in the build tree's src folder.
        const std::string program = bench::ThisProgram();
        // Cutting at the last backslash drops the program's name; the rest climbs three folders
        // and goes down into src.
        const std::string pluginFolder = program.substr(0, program.find_last_of('\\')) + "\\..\\..\\..\\src\\";
        const std::string jpegPlugin = sizeof(void*) == 8 ? "trjpeg.sph" : "trjpeg.spi";  // 64-bit ones are *.sph
        host.LoadPlugIns(pluginFolder + jpegPlugin);
        // The figures below need the plug-in loaded. If it is not, the path tried is printed and
        // the run goes on to the clean-up.
        if (host.Count() == 1) {
            const std::vector<std::uint8_t> data = ui::ReadWholeFile(jpeg, 8192);
            const plugins::TPlug& plug = *host.GetPlugIn(0);
            // The plug-in is called directly, past the host. This bare decode is the base for the
            // two ratios that follow, in place of the plain read.
            const Timing decode = Time([&] {
                HANDLE info = nullptr, bits = nullptr;
                plug.GetPicture(reinterpret_cast<const char*>(data.data()), static_cast<std::intptr_t>(data.size()), 1,
                                &info, &bits, nullptr, 0);
                // The plug-in hands over both blocks and the caller frees them. Without this, the
                // eight runs, warm-up included, would each leave a decoded picture behind, about
                // 72 MB at 24 bits.
                GlobalFree(info);
                GlobalFree(bits);
            });
            std::printf("  %-44s %8.1f ms (median %8.1f)\n", "trjpeg.spi's decode alone", decode.Best, decode.Median);
            // The same bytes through the host: what exceeds the bare decode is the host's own
            // work, such as filling the bitmap.
            const Timing fromMemory = Time([&] {
                TBitmap picture;
                host.LoadFromMemory(data.data(), static_cast<std::int32_t>(data.size()), &picture);
            });
            std::printf("  %-44s %8.1f ms (median %8.1f)  %.2fx the decode alone\n", "the host's decode of the read file",
                        fromMemory.Best, fromMemory.Median, fromMemory.Best / decode.Best);
            // Starts from the file's name, so reading the file and filling both bitmaps are
            // included.
            const Timing load = Time([&] {
                TBitmap full, displayed;
                bench::LoadThroughPlugIns(host, jpeg, full, displayed);
            });
            std::printf("  %-44s %8.1f ms (median %8.1f)  %.2fx the decode alone\n", "load through the host", load.Best,
                        load.Median, load.Best / decode.Best);
        } else {
            std::printf("  (no %s%s)\n", pluginFolder.c_str(), jpegPlugin.c_str());
        }
    }
    // The files go first, because RemoveDirectoryW removes only an empty folder.
    for (const std::string& path : made) DeleteFileW(ui::Wide(path).c_str());
    RemoveDirectoryW(ui::Wide(folder).c_str());
    return 0;
}
