// A big picture decoded by the same plug-in in the program and in its helper process (as the
// 64-bit edition runs third-party plug-ins), beside a plain copy of the decoded picture's bytes:
//   scripts/wine-exec build/win64/tests/bench/win32/trapella_helper_bench.exe FILE.png
// The plug-in is the bundled PNG plug-in, loaded as if it came from elsewhere.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "plugins/TSPlug.h"

namespace {

// Best of a few runs after a warm-up, in milliseconds.
double Best(const std::function<void()>& run, int runs = 5) {
    run();
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = bench::Now();
        run();
        best = std::min(best, bench::Now() - start);
    }
    return best;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trapella_helper_bench FILE.png\n");
        return 2;
    }
    const std::string file = ui::Narrow(argv[1]);
    const std::string program = bench::ThisProgram();
    const std::string folder = program.substr(0, program.find_last_of('\\')) + "\\..\\..\\..\\src\\";
    const std::string plugin = folder + (sizeof(void*) == 8 ? "trpng.sph" : "trpng.spi");
    plugins::TSusiePlugIn inProgram, inHelper;
    inHelper.RunInHelpers(folder, {});  // nothing counts as bundled: the plug-in goes to the helper
    if (inProgram.LoadPlugIns(plugin) != 1 || inHelper.LoadPlugIns(plugin) != 1 || !inHelper.GetPlugIn(0)->Helper) {
        std::fprintf(stderr, "cannot load %s in the program and in the helper (%s)\n", plugin.c_str(), folder.c_str());
        return 1;
    }
    // The load command's way: the file read whole, then offered to the plug-ins.
    graphics::TBitmap shown;
    if (!inProgram.LoadFromFile(file, &shown)) {
        std::fprintf(stderr, "the plug-in does not decode %s\n", file.c_str());
        return 1;
    }
    const double program_ms = Best([&] {
        graphics::TBitmap picture;
        inProgram.LoadFromFile(file, &picture);
    });
    const double helper_ms = Best([&] {
        graphics::TBitmap picture;
        inHelper.LoadFromFile(file, &picture);
    });
    // The floor: the decoded picture's bytes copied once.
    const std::size_t bytes = static_cast<std::size_t>(shown.Width()) * static_cast<std::size_t>(shown.Height()) * 3;
    std::vector<std::uint8_t> from(bytes, 1), to(bytes);
    const double copy_ms = Best([&] { std::memcpy(to.data(), from.data(), bytes); });
    // The same into memory just allocated: most of it is the system's zero-filling of new pages.
    const double fresh_ms = Best([&] {
        auto* fresh = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        std::memcpy(fresh, from.data(), bytes);
        VirtualFree(fresh, 0, MEM_RELEASE);
    });
    // And into a new section, as the helper hands the rows over.
    const double section_ms = Best([&] {
        HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(bytes), nullptr);
        void* view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, bytes);
        std::memcpy(view, from.data(), bytes);
        UnmapViewOfFile(view);
        CloseHandle(section);
    });
    std::printf("%s: %d x %d\n", file.c_str(), shown.Width(), shown.Height());
    std::printf("  %-40s %8.1f ms\n", "plug-in in the program", program_ms);
    std::printf("  %-40s %8.1f ms  %.2fx in the program\n", "plug-in in its helper process", helper_ms,
                helper_ms / program_ms);
    std::printf("  %-40s %8.1f ms\n", "plain copy of the picture's bytes", copy_ms);
    std::printf("  %-40s %8.1f ms\n", "the same into new memory", fresh_ms);
    std::printf("  %-40s %8.1f ms\n", "the same into a new section", section_ms);
    return 0;
}
