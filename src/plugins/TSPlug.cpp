#include "plugins/TSPlug.h"

#include <array>
#include <cstring>

#include "plugins/FloatingPointGuard.h"
#include "ui/Win.h"

namespace plugins {

namespace {

// Plug-ins that are never loaded, compared with the found name lower-cased.
constexpr std::array<const char*, 7> ExcludedPlugIns = {"axnsc.spi",    "ifbmprda.spi", "ifgcmpsh.spi", "ifipf.spi",
                                                       "sayaka.spi",   "ifgpc.spi",    "ifgp8.spi"};

// Byte-wise ASCII case changes: Shift-JIS second bytes are left alone.
std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsExcluded(const std::string& foundName) {
    const std::string lower = AsciiLower(foundName);
    for (const char* name : ExcludedPlugIns)
        if (lower == name) return true;
    return false;
}

// Everything up to and including the mask's last backslash or colon.
std::string FolderPart(const std::string& mask) {
    const size_t at = mask.find_last_of("\\:");
    return at == std::string::npos ? std::string() : mask.substr(0, at + 1);
}

std::vector<std::string> Candidates(const std::string& mask) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(ui::Wide(mask).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return paths;
    const std::string folder = FolderPart(mask);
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
    int Call(GetPluginInfoProc info, int number) {
        FloatingPointGuard guard;
        const int result = info(number, Bytes.data(), 255);
        Bytes[255] = '\0';
        return result;
    }
    std::string Text() const { return std::string(Bytes.data(), strnlen(Bytes.data(), Bytes.size())); }
};

// Loads the library from exactly where the scan found it: a bare name from the current folder
// would be looked for along the system's search order first, where another library of the same
// name may stand.
HMODULE LoadLibraryByFullPath(const std::string& path) {
    const std::wstring wide = ui::Wide(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) return nullptr;
    std::wstring full(length, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), length, full.data(), nullptr));
    FloatingPointGuard guard;  // its start-up code runs now
    return LoadLibraryExW(full.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

void ModuleDeleter::operator()(HMODULE module) const {
    // A handle below 32 never was a loaded library.
    if (reinterpret_cast<std::uintptr_t>(module) < 32) return;
    FloatingPointGuard guard;
    FreeLibrary(module);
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
    // A duplicate is loaded and asked again before it is dropped; dropping it unloads it once,
    // so the earlier record's library stays loaded.
    plug->Module.reset(LoadLibraryByFullPath(path));
    if (!plug->Handle()) {
        accept = false;
        return plug;
    }
    plug->GetPluginInfo = Resolve<GetPluginInfoProc>(plug->Handle(), "GetPluginInfo");
    if (!plug->GetPluginInfo) {
        accept = false;
        return plug;
    }
    // Before information 0 the first buffer holds the library's path, so a plug-in that writes
    // nothing there reports its path as its version, and one silent on 1 its version as name.
    InfoBuffer first, second;
    std::memcpy(first.Bytes.data(), path.data(), std::min<size_t>(path.size(), 255));
    first.Call(plug->GetPluginInfo, 0);
    plug->ApiVersion = first.Text();
    first.Call(plug->GetPluginInfo, 1);
    plug->Name = first.Text();
    for (int n = 0; n < 2 * MaxFormatPairs; n += 2) {
        if (first.Call(plug->GetPluginInfo, n + 2) <= 0) break;
        if (second.Call(plug->GetPluginInfo, n + 3) <= 0) break;
        plug->Extension = AsciiUpper(first.Text());
        plug->Extensions.push_back(plug->Extension);
        plug->Description = second.Text();
        plug->Descriptions.push_back(plug->Description);
    }
    if (plug->ApiVersion != "00IN") accept = false;
    plug->GetPictureInfo = Resolve<GetPictureInfoProc>(plug->Handle(), "GetPictureInfo");
    plug->IsSupported = Resolve<IsSupportedProc>(plug->Handle(), "IsSupported");
    plug->GetPicture = Resolve<GetPictureProc>(plug->Handle(), "GetPicture");
    plug->GetPreview = Resolve<GetPreviewProc>(plug->Handle(), "GetPreview");
    return plug;
}

int TSusiePlugIn::LoadPlugIns(const std::string& Mask) {
    int accepted = 0;
    for (const std::string& path : Candidates(Mask)) {
        bool accept = false;
        std::unique_ptr<TPlug> plug = Query(path, accept);
        if (!accept) continue;  // the record goes, and its library with it
        FFilter += plug->Description + "   [" + plug->Extension + "]|" + plug->Extension + "|";
        FPlugIns.push_back(std::move(plug));
        ++accepted;
    }
    return accepted;
}

void TSusiePlugIn::FreePlugIns() { FPlugIns.clear(); }

}  // namespace plugins
