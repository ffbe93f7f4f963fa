// The plug-in helper, TrapellaSpi32.exe or TrapellaSpi64.exe: loads the plug-ins the program
// hands it and calls them for it, so that a plug-in of the other width, or one that crashes or
// never returns, costs the program nothing but this process. It reads requests from the pipe
// whose handle its command line names, answers each, and ends when the pipe closes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "EarlyRows.h"
#include "plugins/FaultGuard.h"
#include "plugins/HelperProtocol.h"
#include "core/SusieApi.h"

using namespace plugins;
using namespace plugins::helper;

namespace {

HANDLE pipe = INVALID_HANDLE_VALUE;

// The program is gone or speaks nonsense: nothing is left to do.
[[noreturn]] void Quit() { TerminateProcess(GetCurrentProcess(), 0); for (;;) Sleep(INFINITE); }

void WriteAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(pipe, bytes, static_cast<DWORD>(size), &written, nullptr) || written == 0) Quit();
        bytes += written;
        size -= written;
    }
}

void ReadAll(void* data, std::size_t size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    while (size > 0) {
        DWORD read = 0;
        if (!ReadFile(pipe, bytes, static_cast<DWORD>(size), &read, nullptr) || read == 0) Quit();
        bytes += read;
        size -= read;
    }
}

void Send(Kind kind, const void* payload = nullptr, std::uint32_t size = 0, const void* tail = nullptr,
          std::uint32_t tailSize = 0) {
    // One write a message, so that the program never sees half of one for long.
    std::vector<std::uint8_t> message(sizeof(Header) + size + tailSize);
    const Header header{kind, size + tailSize};
    std::memcpy(message.data(), &header, sizeof header);
    if (size) std::memcpy(message.data() + sizeof header, payload, size);
    if (tailSize) std::memcpy(message.data() + sizeof header + size, tail, tailSize);
    WriteAll(message.data(), message.size());
}

template <class T>
void Send(Kind kind, const T& payload) {
    Send(kind, &payload, sizeof payload);
}

template <class T>
bool Take(const std::vector<std::uint8_t>& payload, T& out) {
    if (payload.size() != sizeof out) return false;
    std::memcpy(&out, payload.data(), sizeof out);
    return true;
}

template <class Proc>
Proc Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct Plugin {
    HMODULE module = nullptr;
    GetPluginInfoProc info = nullptr;
    IsSupportedProc supported = nullptr;
    GetPictureProc picture = nullptr;
};

std::vector<Plugin> plugins;
// The file's bytes, mapped as the program's own plug-ins see them: writeable, and shared with
// the next plug-in asked (a copy-on-write view makes every plug-in read slower).
std::uint8_t* data = nullptr;

const Plugin* Find(std::uint32_t slot) { return slot < plugins.size() ? &plugins[slot] : nullptr; }

// A fault inside the plug-in: say so, then end, as nothing it touched can be trusted.
[[noreturn]] void Faulted(Kind kind) {
    if (kind == Kind::PictureDone) {
        const PictureDoneMessage done{};
        Send(kind, done);
    } else {
        const std::int32_t zeros[2] = {0, 0};
        Send(kind, zeros, kind == Kind::SupportedDone ? 8 : 4);
    }
    Quit();
}

void OnLoad(const std::vector<std::uint8_t>& payload) {
    std::wstring path(payload.size() / sizeof(wchar_t), L'\0');
    std::memcpy(path.data(), payload.data(), path.size() * sizeof(wchar_t));
    path.resize(wcsnlen(path.c_str(), path.size()));
    HMODULE module = nullptr;
    LoadedMessage loaded{LoadStatus::NotLoaded, 0, 0};
    if (!RunGuarded([&] { module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH); })) {
        loaded.status = LoadStatus::Faulted;
        Send(Kind::Loaded, loaded);
        Quit();
    }
    if (module) {
        RunGuarded([&] { spihelper::WatchAllocations(module); });
        Plugin plugin{module, Resolve<GetPluginInfoProc>(module, "GetPluginInfo"),
                      Resolve<IsSupportedProc>(module, "IsSupported"), Resolve<GetPictureProc>(module, "GetPicture")};
        loaded.status = LoadStatus::Loaded;
        loaded.slot = static_cast<std::uint32_t>(plugins.size());
        const auto bit = [](bool has, Export which) { return has ? static_cast<std::uint32_t>(which) : 0u; };
        loaded.exports = bit(plugin.info, HasGetPluginInfo) | bit(plugin.supported, HasIsSupported) |
                         bit(plugin.picture, HasGetPicture) |
                         bit(GetProcAddress(module, "GetPictureInfo"), HasGetPictureInfo) |
                         bit(GetProcAddress(module, "GetPreview"), HasGetPreview);
        plugins.push_back(plugin);
    }
    Send(Kind::Loaded, loaded);
}

void OnInfo(const std::vector<std::uint8_t>& payload) {
    InfoMessage request{};
    InfoDoneMessage done{};
    const Plugin* plugin = Take(payload, request) ? Find(request.slot) : nullptr;
    if (plugin && plugin->info) {
        std::memcpy(done.buffer, request.buffer, sizeof done.buffer);
        int result = 0;
        if (!RunGuarded([&] { result = plugin->info(request.number, done.buffer, InfoBufferSize - 1); }))
            Faulted(Kind::InfoDone);
        done.buffer[InfoBufferSize - 1] = '\0';
        done.returned = 1;
        done.result = result;
    }
    Send(Kind::InfoDone, done);
}

void OnData(const std::vector<std::uint8_t>& payload) {
    DataMessage request{};
    DataDoneMessage done{0};
    if (data) UnmapViewOfFile(data);
    data = nullptr;
    if (Take(payload, request)) {
        const auto section = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(request.section));
        if (request.bytes <= SIZE_MAX)
            data = static_cast<std::uint8_t*>(
                MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, static_cast<SIZE_T>(request.bytes)));
        CloseHandle(section);
        done.mapped = data != nullptr;
    }
    Send(Kind::DataDone, done);
}

void OnSupported(const std::vector<std::uint8_t>& payload) {
    SlotMessage request{};
    SupportedDoneMessage done{1, 0};
    const Plugin* plugin = Take(payload, request) ? Find(request.slot) : nullptr;
    if (plugin && plugin->supported && data) {
        int result = 0;
        if (!RunGuarded([&] { result = plugin->supported(nullptr, reinterpret_cast<std::uintptr_t>(data)); }))
            Faulted(Kind::SupportedDone);
        done.result = result;
    }
    Send(Kind::SupportedDone, done);
}

// Progress goes to the program at most once a clock tick (about 16 ms), so that a plug-in that
// reports every row does not wait on the pipe for each; a stop the program asked for is seen then.
struct ProgressState {
    ULONGLONG lastSent = 0;
    bool stop = false;
};

int __stdcall Progress(int num, int denom, std::intptr_t lData) {
    auto* state = reinterpret_cast<ProgressState*>(lData);
    const ULONGLONG now = GetTickCount64();
    if (now != state->lastSent || num >= denom) {
        state->lastSent = now;
        const ProgressMessage progress{num, denom};
        Send(Kind::Progress, progress);
        DWORD waiting = 0;
        while (!state->stop && PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting >= sizeof(Header)) {
            Header header{};
            ReadAll(&header, sizeof header);
            if (header.kind != Kind::Stop || header.size != 0) Quit();
            state->stop = true;
        }
    }
    return state->stop ? 1 : 0;
}

// The rows, copied once into a section the program maps as the picture's own memory: the one
// made ready during the decoding when it fits.
HANDLE RowsSection(const void* rows, std::size_t size, spihelper::EarlyRows& early) {
    if (size == 0) return nullptr;
    void* view = nullptr;
    HANDLE section = early.Take(size, view);
    if (!section) {
        const auto wide = static_cast<std::uint64_t>(size);
        section = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(wide >> 32),
                                     static_cast<DWORD>(wide), nullptr);
        if (!section) return nullptr;
        view = MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, size);
        if (!view) {
            CloseHandle(section);
            return nullptr;
        }
    }
    std::memcpy(view, rows, size);  // GlobalSize told the block's size: all of it is readable
    UnmapViewOfFile(view);
    return section;
}

void OnPicture(const std::vector<std::uint8_t>& payload) {
    PictureMessage request{};
    PictureDoneMessage done{1, SpiUnknownFormat, 0, 0, 0};
    const Plugin* plugin = Take(payload, request) ? Find(request.slot) : nullptr;
    if (!plugin || !plugin->picture || !data) return Send(Kind::PictureDone, done);
    HANDLE info = nullptr, bits = nullptr;
    ProgressState progress;
    int result = 0;
    spihelper::EarlyRows early;
    if (!RunGuarded([&] {
            result = plugin->picture(reinterpret_cast<const char*>(data), static_cast<std::intptr_t>(request.size), 1,
                                     &info, &bits, &Progress, reinterpret_cast<std::intptr_t>(&progress));
        }))
        Faulted(Kind::PictureDone);
    done.result = result;
    // After a failure the handles are not ours to touch, as in the program.
    if (result != 0 || progress.stop) {
        if (progress.stop && result == 0) done.result = SpiAborted;
        return Send(Kind::PictureDone, done);
    }
    std::vector<std::uint8_t> header;
    HANDLE section = nullptr;
    std::uint64_t bitsSize = 0;
    if (!RunGuarded([&] {
            const auto* infoData = static_cast<const std::uint8_t*>(GlobalLock(info));
            if (infoData) header.assign(infoData, infoData + std::min<SIZE_T>(GlobalSize(info), MaxPayload));
            if (bits && bits != info) {
                const void* rows = GlobalLock(bits);
                bitsSize = rows ? GlobalSize(bits) : 0;
                if (rows) section = RowsSection(rows, static_cast<std::size_t>(bitsSize), early);
            }
        }))
        Faulted(Kind::PictureDone);
    if (info) {
        GlobalUnlock(info);
        GlobalFree(info);
    }
    if (bits && bits != info) {
        GlobalUnlock(bits);
        GlobalFree(bits);
    }
    done.infoSize = static_cast<std::uint32_t>(header.size());
    done.bitsSize = section ? bitsSize : 0;
    done.bitsSection = reinterpret_cast<std::uintptr_t>(section);
    Send(Kind::PictureDone, &done, sizeof done, header.data(), done.infoSize);
}

void OnUnload(const std::vector<std::uint8_t>& payload) {
    SlotMessage request{};
    UnloadDoneMessage done{1};
    if (Take(payload, request) && request.slot < plugins.size() && plugins[request.slot].module) {
        const HMODULE module = std::exchange(plugins[request.slot].module, nullptr);
        plugins[request.slot] = Plugin{};
        if (!RunGuarded([&] { FreeLibrary(module); })) Faulted(Kind::UnloadDone);
    }
    Send(Kind::UnloadDone, done);
}

LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR commandLine, int) {
    // A crash here is the program's to report: no box of the system's, no debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&EndQuietly);
    // The pipe's handle is the command line's last word, in hexadecimal.
    const wchar_t* last = commandLine;
    for (const wchar_t* at = commandLine; *at; ++at)
        if (*at == L' ' && at[1] && at[1] != L' ') last = at + 1;
    pipe = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(wcstoull(last, nullptr, 16)));
    Send(Kind::Hello);
    for (;;) {
        Header header{};
        ReadAll(&header, sizeof header);
        if (header.size > MaxPayload) Quit();
        std::vector<std::uint8_t> payload(header.size);
        if (header.size) ReadAll(payload.data(), header.size);
        switch (header.kind) {
            case Kind::Load: OnLoad(payload); break;
            case Kind::Info: OnInfo(payload); break;
            case Kind::Data: OnData(payload); break;
            case Kind::Supported: OnSupported(payload); break;
            case Kind::Picture: OnPicture(payload); break;
            case Kind::Unload: OnUnload(payload); break;
            case Kind::Stop: break;  // came after the picture was done
            default: Quit();
        }
    }
}
