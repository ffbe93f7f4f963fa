#include "plugins/TSPlug.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <utility>

#include "base/AsciiCase.h"
#include "base/PathParts.h"
#include "plugins/FaultGuard.h"
#include "plugins/PluginWidth.h"
#include "ui/Win.h"

namespace plugins {

namespace {

// Plug-ins that are never loaded, whatever the case of the found name.
constexpr std::array<const char*, 7> ExcludedPlugIns = {"axnsc.spi",    "ifbmprda.spi", "ifgcmpsh.spi", "ifipf.spi",
                                                       "sayaka.spi",   "ifgpc.spi",    "ifgp8.spi"};

bool IsExcluded(const std::string& foundName) {
    for (const char* name : ExcludedPlugIns)
        if (base::EqualsIgnoringAsciiCase(foundName, name)) return true;
    return false;
}

std::vector<std::string> Candidates(const std::string& mask) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(ui::Wide(mask).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return paths;
    const std::string folder = base::FolderPart(mask);
    do {
        if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN)) continue;
        const std::string name = ui::Narrow(found.cFileName);
        if (!IsExcluded(name)) paths.push_back(folder + name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return paths;
}

template <class Proc>
Proc Resolve(HMODULE module, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The buffers of the information calls: 256 bytes, 255 offered to the plug-in. Whatever the
// plug-in does, the text read back ends within the buffer.
struct InfoBuffer {
    std::array<char, 256> Bytes{};
    // False when a fault ended the call.
    bool Call(GetPluginInfoProc info, int number, int& result) {
        const bool returned = RunGuarded([&] { result = info(number, Bytes.data(), 255); });
        Bytes[255] = '\0';
        return returned;
    }
    std::string Text() const { return std::string(Bytes.data(), strnlen(Bytes.data(), Bytes.size())); }
};

// Loads the library from exactly where the scan found it: a bare name from the current folder
// would be looked for along the system's search order first, where another library of the same
// name may stand. Its start-up code runs now, under the guard; false when it faulted.
bool LoadLibraryByFullPath(const std::wstring& full, HMODULE& module) {
    module = nullptr;
    if (full.empty()) return true;
    return RunGuarded([&] { module = LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH); });
}

}  // namespace

std::wstring FullPath(const std::string& path) {
    const std::wstring wide = ui::Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return {};
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    return full;
}

void ModuleDeleter::operator()(HMODULE module) const {
    // A handle below 32 never was a loaded library.
    if (reinterpret_cast<std::uintptr_t>(module) < 32) return;
    RunGuarded([&] { FreeLibrary(module); });  // its clean-up code runs now
}

std::string PluginTextToUtf8(const std::string& text) {
    if (text.empty()) return text;
    const int length = MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(932, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return ui::Narrow(wide);
}

TSusiePlugIn::TSusiePlugIn() : FFilter("AllType   [*.*]|*.*|") {}

TSusiePlugIn::~TSusiePlugIn() { FreePlugIns(); }

void TSusiePlugIn::Loaded() {
    if (AutoSusie) LoadPlugIns("*.SPI");
}

bool TSusiePlugIn::IsNewPlugIn(const std::string& Path) const {
    for (const auto& plug : FPlugIns)
        if (plug->FileName == Path) return false;
    return true;
}

const TPlug* TSusiePlugIn::GetPlugIn(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FPlugIns[static_cast<size_t>(Index)].get();
}

std::unique_ptr<TPlug> TSusiePlugIn::Query(const std::string& path, bool& accept) {
    auto plug = std::make_unique<TPlug>();
    plug->FileName = path;
    accept = IsNewPlugIn(path);
    const std::wstring full = FullPath(path);
    if (IsSetAside(full)) {
        accept = false;  // set aside earlier: not even loaded again
        return plug;
    }
    PluginHelper* helper = nullptr;
    if (!ChooseHost(path, full, helper)) {
        accept = false;
        return plug;
    }
    plug->Helper = helper;
    // Whether the call returned; a helper's plug-in that did not is set aside here.
    std::function<bool(int, InfoBuffer&, int&)> info;
    if (helper) {
        helper::LoadedMessage loaded{};
        const HelperEnd end = helper->Load(full, loaded);
        if (end != HelperEnd::Answered) {
            HelperFailed(*plug, end);
            accept = false;
            return plug;
        }
        if (loaded.status != helper::LoadStatus::Loaded || !(loaded.exports & helper::HasGetPluginInfo)) {
            if (loaded.status == helper::LoadStatus::Loaded) helper->Unload(loaded.slot);
            accept = false;
            return plug;
        }
        plug->Slot = loaded.slot;
        plug->LoadedIn = helper->Generation();
        plug->Exports = loaded.exports;
        info = [&](int number, InfoBuffer& buffer, int& result) {
            char bytes[helper::InfoBufferSize];
            std::memcpy(bytes, buffer.Bytes.data(), sizeof bytes);
            const HelperEnd asked = helper->Info(plug->Slot, number, bytes, result);
            if (asked != HelperEnd::Answered) {
                HelperFailed(*plug, asked);
                return false;
            }
            std::memcpy(buffer.Bytes.data(), bytes, sizeof bytes);
            return true;
        };
    } else {
        // A duplicate is loaded and asked again before it is dropped; dropping it unloads it
        // once, so the earlier record's library stays loaded.
        HMODULE module = nullptr;
        plug->Faulted = !LoadLibraryByFullPath(full, module);
        plug->Module.reset(module);
        if (plug->Faulted || !plug->Handle()) {
            accept = false;
            return plug;
        }
        plug->GetPluginInfo = Resolve<GetPluginInfoProc>(plug->Handle(), "GetPluginInfo");
        if (!plug->GetPluginInfo) {
            accept = false;
            return plug;
        }
        info = [&](int number, InfoBuffer& buffer, int& result) {
            if (buffer.Call(plug->GetPluginInfo, number, result)) return true;
            plug->Faulted = true;
            return false;
        };
    }
    // Before information 0 the first buffer holds the library's path, so a plug-in that writes
    // nothing there reports its path as its version, and one silent on 1 its version as name.
    InfoBuffer first, second;
    std::memcpy(first.Bytes.data(), path.data(), std::min<size_t>(path.size(), 255));
    int result = 0;
    bool answered = info(0, first, result);
    plug->ApiVersion = first.Text();
    answered = answered && info(1, first, result);
    plug->Name = first.Text();
    for (int n = 0; n < 2 * MaxFormatPairs && answered; n += 2) {
        answered = info(n + 2, first, result);
        if (!answered || result <= 0) break;
        answered = info(n + 3, second, result);
        if (!answered || result <= 0) break;
        plug->Extension = base::AsciiUpper(first.Text());
        plug->Extensions.push_back(plug->Extension);
        plug->Description = second.Text();
        plug->Descriptions.push_back(plug->Description);
    }
    if (!answered || plug->Faulted || plug->ApiVersion != "00IN") accept = false;
    if (!helper) {
        plug->GetPictureInfo = Resolve<GetPictureInfoProc>(plug->Handle(), "GetPictureInfo");
        plug->IsSupported = Resolve<IsSupportedProc>(plug->Handle(), "IsSupported");
        plug->GetPicture = Resolve<GetPictureProc>(plug->Handle(), "GetPicture");
        plug->GetPreview = Resolve<GetPreviewProc>(plug->Handle(), "GetPreview");
    }
    return plug;
}

int TSusiePlugIn::LoadPlugIns(const std::string& Mask) {
    int accepted = 0;
    for (const std::string& path : Candidates(Mask)) {
        bool accept = false;
        std::unique_ptr<TPlug> plug = Query(path, accept);
        if (plug->Faulted && !plug->Helper) SetAside(*plug);  // left out of the list and the filter
        if (!accept) {
            Unload(*plug);  // the record goes, and its library with it
            continue;
        }
        FFilter += plug->Description + "   [" + plug->Extension + "]|" + plug->Extension + "|";
        FPlugIns.push_back(std::move(plug));
        ++accepted;
    }
    return accepted;
}

void TSusiePlugIn::SetAside(TPlug& plug, bool hung) {
    const HMODULE module = plug.Handle();
    // Where the library really is; when loading it faulted, where the scan looked.
    std::wstring path = FullPath(plug.FileName);
    if (module) {
        std::wstring loaded(MAX_PATH * 4, L'\0');
        loaded.resize(GetModuleFileNameW(module, loaded.data(), static_cast<DWORD>(loaded.size())));
        if (!loaded.empty()) path = loaded;
    }
    // A record of the same library (a duplicate asked during a scan) shares its unknown state.
    for (const auto& other : FPlugIns)
        if (module && other->Handle() == module) {
            other->Faulted = true;
            other->Calls->SetAside = true;
            static_cast<void>(other->Module.release());
        }
    // In a helper, every record loaded from the same file shares it too.
    for (const auto& other : FPlugIns)
        if (plug.Helper && other->Helper == plug.Helper && FullPath(other->FileName) == path) {
            other->Faulted = true;
            other->Calls->SetAside = true;
        }
    plug.Faulted = true;
    plug.Calls->SetAside = true;
    static_cast<void>(plug.Module.release());  // loaded for good: unloading would run its code
    FFaultedPaths.push_back(path);
    (hung ? FNewlyHung : FNewlyFaulted).push_back(base::FileNamePart(plug.FileName));
}

bool TSusiePlugIn::IsSetAside(const std::wstring& fullPath) const {
    return std::any_of(FFaultedPaths.begin(), FFaultedPaths.end(), [&](const std::wstring& faulted) {
        return CompareStringOrdinal(faulted.c_str(), -1, fullPath.c_str(), -1, TRUE) == CSTR_EQUAL;
    });
}

std::vector<std::string> TSusiePlugIn::TakeNewlyFaulted() {
    AdoptPreviewFaults();
    return std::exchange(FNewlyFaulted, {});
}

std::vector<std::string> TSusiePlugIn::TakeNewlyHung() { return std::exchange(FNewlyHung, {}); }

bool TSusiePlugIn::HasNewlyFaulted() const {
    return !FNewlyFaulted.empty() || !FNewlyHung.empty() || std::any_of(FPlugIns.begin(), FPlugIns.end(), [](const auto& plug) {
               return !plug->Faulted && plug->Calls->FaultedInPreview.load();
           });
}

void TSusiePlugIn::Unload(TPlug& plug) {
    if (plug.Helper) {
        // A plug-in of a helper's earlier start went with that start.
        if (!plug.Faulted && plug.LoadedIn == plug.Helper->Generation()) {
            const HelperEnd end = plug.Helper->Unload(plug.Slot);
            if (end != HelperEnd::Answered) HelperFailed(plug, end);
        }
        return;
    }
    const HMODULE module = plug.Handle();
    if (reinterpret_cast<std::uintptr_t>(module) < 32) return;  // never a loaded library
    if (RunGuarded([&] { FreeLibrary(module); })) {
        static_cast<void>(plug.Module.release());
        return;
    }
    SetAside(plug);  // its clean-up code faulted: its library stays, as after any other fault
}

void TSusiePlugIn::FreePlugIns() {
    for (const auto& plug : FPlugIns)
        if (!plug->Helper) Unload(*plug);
    FPlugIns.clear();
    // The helpers' plug-ins go with their processes.
    for (PluginHelper* helper : {FHelper32.get(), FHelper64.get()})
        if (helper) helper->End();
}

}  // namespace plugins
