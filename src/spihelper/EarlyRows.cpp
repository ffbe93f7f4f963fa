#include "EarlyRows.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

namespace spihelper {

namespace {

// Smaller blocks are headers, colour tables or scratch rows: a section of their size is quickly made.
constexpr std::size_t Smallest = std::size_t{1} << 20;
// Nor larger ones in a 32-bit helper, whose address space is the plug-in's: a huge view of ours
// beside its block could make its next allocation fail.
constexpr std::uint64_t Largest = sizeof(void*) == 8 ? std::uint64_t{1} << 34 : std::uint64_t{256} << 20;

SRWLOCK lock = SRWLOCK_INIT;
HANDLE wake = nullptr;  // auto-reset: work is waiting
HANDLE idle = nullptr;  // manual-reset: the worker does nothing and will not start on its own
// Changed under the lock; the worker also looks at armed while it touches pages.
std::atomic<bool> armed{false};
HANDLE worker = nullptr;  // made with the first large block: most helpers never need it
bool busy = false;
std::size_t wanted = 0;  // the largest block asked for in this picture
std::size_t tried = 0;   // the size the worker last prepared
// The worker's while busy, the taker's once idle:
HANDLE section = nullptr;
void* view = nullptr;
std::size_t viewSize = 0;

std::size_t PageSize() {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    return system.dwPageSize;
}

void Close() {
    if (view) UnmapViewOfFile(view);
    if (section) CloseHandle(section);
    section = nullptr;
    view = nullptr;
    viewSize = 0;
}

void Prepare(std::size_t size) {
    Close();
    const std::size_t page = PageSize();
    size = (size + page - 1) / page * page;
    const auto wide = static_cast<std::uint64_t>(size);
    section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                                 static_cast<DWORD>(wide), nullptr);
    if (section) view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
    if (!view) return Close();
    viewSize = size;
    // The first write to each page is the slow part: here, while the plug-in still works. Once
    // the rows are there, the copy touches what is left itself, sooner than waiting for us.
    auto* bytes = static_cast<volatile std::uint8_t*>(view);
    for (std::size_t at = 0; at < size && armed.load(std::memory_order_relaxed); at += page) bytes[at] = 0;
}

DWORD WINAPI Work(void*) {
    for (;;) {
        WaitForSingleObject(wake, INFINITE);
        for (;;) {
            // A larger block asked for meanwhile is prepared again, in case it is the rows.
            AcquireSRWLockExclusive(&lock);
            const std::size_t target = armed ? wanted : 0;
            if (target <= tried) {
                busy = false;
                SetEvent(idle);
                ReleaseSRWLockExclusive(&lock);
                break;
            }
            tried = target;
            ReleaseSRWLockExclusive(&lock);
            Prepare(target);
        }
    }
}

void Notice(SIZE_T bytes) {
    if (bytes < Smallest || static_cast<std::uint64_t>(bytes) > Largest) return;
    AcquireSRWLockExclusive(&lock);
    if (armed && bytes > wanted) {
        wanted = bytes;
        if (!worker) worker = CreateThread(nullptr, 0, &Work, nullptr, 0, nullptr);
        if (worker && !busy) {
            busy = true;
            ResetEvent(idle);
            SetEvent(wake);
        }
    }
    ReleaseSRWLockExclusive(&lock);
}

// The plug-in's calls, passed on as they came; the helper's own imports are not patched.
HLOCAL WINAPI WatchedLocalAlloc(UINT flags, SIZE_T bytes) {
    Notice(bytes);
    return LocalAlloc(flags, bytes);
}

HGLOBAL WINAPI WatchedGlobalAlloc(UINT flags, SIZE_T bytes) {
    Notice(bytes);
    return GlobalAlloc(flags, bytes);
}

HLOCAL WINAPI WatchedLocalReAlloc(HLOCAL block, SIZE_T bytes, UINT flags) {
    if (!(flags & LMEM_MODIFY)) Notice(bytes);
    return LocalReAlloc(block, bytes, flags);
}

HGLOBAL WINAPI WatchedGlobalReAlloc(HGLOBAL block, SIZE_T bytes, UINT flags) {
    if (!(flags & GMEM_MODIFY)) Notice(bytes);
    return GlobalReAlloc(block, bytes, flags);
}

template <class Proc>
void* Address(Proc proc) {
    return reinterpret_cast<void*>(proc);
}

struct Watched {
    const char* name;
    void* wrapper;
    void* real;    // as the helper's own imports resolved it
    void* inBase;  // the same in kernelbase.dll, where api-ms-win-core-heap-* lead
};

bool HeapModule(const char* name) {
    static constexpr char apiSet[] = "api-ms-win-core-heap-";
    return _stricmp(name, "kernel32.dll") == 0 || _stricmp(name, "kernelbase.dll") == 0 ||
           _strnicmp(name, apiSet, sizeof apiSet - 1) == 0;
}

void Patch(void** slot, void* wrapper) {
    DWORD was = 0;
    // Executable too: some linkers put the import table in a page of code another thread may run.
    if (!VirtualProtect(slot, sizeof *slot, PAGE_EXECUTE_READWRITE, &was)) return;
    InterlockedExchangePointer(slot, wrapper);
    VirtualProtect(slot, sizeof *slot, was, &was);
}

}  // namespace

void WatchAllocations(HMODULE module) {
    if (!wake) wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!idle) idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    if (!wake || !idle) return;
    const HMODULE kernelBase = GetModuleHandleW(L"kernelbase.dll");
    const auto inBase = [&](const char* name) {
        return kernelBase ? Address(GetProcAddress(kernelBase, name)) : nullptr;
    };
    const Watched watched[] = {
        {"LocalAlloc", Address(&WatchedLocalAlloc), Address(&LocalAlloc), inBase("LocalAlloc")},
        {"GlobalAlloc", Address(&WatchedGlobalAlloc), Address(&GlobalAlloc), inBase("GlobalAlloc")},
        {"LocalReAlloc", Address(&WatchedLocalReAlloc), Address(&LocalReAlloc), inBase("LocalReAlloc")},
        {"GlobalReAlloc", Address(&WatchedGlobalReAlloc), Address(&GlobalReAlloc), inBase("GlobalReAlloc")},
    };
    auto* base = reinterpret_cast<std::uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE) return;
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return;
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0 || imports.Size == 0) return;
    for (auto* from = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); from->Name;
         ++from) {
        // By name where the names were kept; by the address bound otherwise (some old linkers
        // keep no names), whatever module the plug-in names.
        const auto* names = from->OriginalFirstThunk && HeapModule(reinterpret_cast<const char*>(base + from->Name))
                                ? reinterpret_cast<const IMAGE_THUNK_DATA*>(base + from->OriginalFirstThunk)
                                : nullptr;
        auto** slots = reinterpret_cast<void**>(base + from->FirstThunk);
        for (std::size_t i = 0; slots[i]; ++i) {
            const char* name = names && !IMAGE_SNAP_BY_ORDINAL(names[i].u1.Ordinal)
                                   ? reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names[i].u1.AddressOfData)->Name
                                   : nullptr;
            for (const Watched& w : watched)
                if ((name && std::strcmp(name, w.name) == 0) || slots[i] == w.real || (w.inBase && slots[i] == w.inBase))
                    Patch(&slots[i], w.wrapper);
        }
    }
}

EarlyRows::EarlyRows() {
    AcquireSRWLockExclusive(&lock);
    armed = true;
    wanted = 0;
    tried = 0;
    ReleaseSRWLockExclusive(&lock);
}

EarlyRows::~EarlyRows() {
    void* unused = nullptr;
    Take(0, unused);
}

HANDLE EarlyRows::Take(std::size_t size, void*& rows) {
    rows = nullptr;
    if (std::exchange(taken_, true)) return nullptr;
    AcquireSRWLockExclusive(&lock);
    armed = false;
    const bool working = worker != nullptr;
    ReleaseSRWLockExclusive(&lock);
    if (working) WaitForSingleObject(idle, INFINITE);
    // A section much larger than the rows would hold memory for as long as the picture is shown.
    HANDLE taken = nullptr;
    if (section && size != 0 && size <= viewSize && viewSize - size <= size / 8) {
        taken = std::exchange(section, nullptr);
        rows = std::exchange(view, nullptr);
        viewSize = 0;
    }
    Close();
    return taken;
}

}  // namespace spihelper
