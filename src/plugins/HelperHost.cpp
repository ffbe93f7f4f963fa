// The host's side of plug-ins that run in helper processes (the 64-bit edition): which process
// a plug-in runs in, and decoding through a helper.
#include <algorithm>
#include <cstring>

#include "base/AsciiCase.h"
#include "base/PathParts.h"
#include "graphics/DibBlocks.h"
#include "plugins/HelperRows.h"
#include "plugins/PluginInput.h"
#include "plugins/PluginWidth.h"
#include "plugins/SharedInput.h"
#include "plugins/TSPlug.h"
#include "ui/Win.h"

namespace plugins {

namespace {

// The length test comes first: on a path shorter than four characters, size() - 4 would wrap round
// and substr would throw. extension must itself be four characters long, dot included, or nothing
// matches.
bool IsHelperPattern(const std::string& path, const char* extension) {
    return path.size() >= 4 && base::EqualsIgnoringAsciiCase(path.substr(path.size() - 4), extension);
}

bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// From here on a non-null FHelper64 is the sign that helpers are in use, which ChooseHost and
// LoadFromFile test. helperFolder must end in a separator, as the program names are appended
// directly.
void TSusiePlugIn::RunInHelpers(const std::string& helperFolder, std::vector<std::string> bundledNames) {
    FHelper32 = std::make_unique<PluginHelper>(ui::Wide(helperFolder + "TrapellaSpi32.exe"));
    FHelper64 = std::make_unique<PluginHelper>(ui::Wide(helperFolder + "TrapellaSpi64.exe"));
    FBundledNames = std::move(bundledNames);
}

// Reaches only helpers that exist already: before RunInHelpers both pointers are null and the
// limit is not kept for later.
void TSusiePlugIn::SetSilenceLimit(std::uint32_t milliseconds) {
    for (PluginHelper* helper : {FHelper32.get(), FHelper64.get()})
        if (helper) helper->SilenceLimitMs = milliseconds;
}

// True with helper null means the plug-in runs in this process, true with helper set means it runs
// in that one. False means it is not to be used; helper may be set even then, so the result must
// be looked at first.
bool TSusiePlugIn::ChooseHost(const std::string& path, const std::wstring& full, PluginHelper*& helper) {
    helper = nullptr;
    if (!FHelper64) return true;  // every plug-in in the program
    // The 64-bit build of a plug-in is preferred to its 32-bit build beside it.
    if (IsHelperPattern(path, ".spi")) {
        // Only the last letter changes and its case is kept: FOO.SPI looks for FOO.SPH, foo.spi
        // for foo.sph. When the twin exists, this file is passed over.
        std::wstring twin = full;
        twin.back() = (twin.back() == L'I') ? L'H' : L'h';
        if (FileExists(twin)) return false;
    }
    const PluginWidth width = WidthOfLibrary(full);
    if (width == PluginWidth::Unknown) return false;
    const std::string name = base::FileNamePart(path);
    // Ours, wherever the scan found it (beside the program, or copied to the viewer's folder).
    const bool bundled =
        width == ProgramWidth &&
        std::any_of(FBundledNames.begin(), FBundledNames.end(),
                    [&](const std::string& bundledName) { return base::EqualsIgnoringAsciiCase(name, bundledName); });
    if (bundled) return true;
    helper = width == PluginWidth::Bits32 ? FHelper32.get() : FHelper64.get();
    if (helper->Start()) return true;
    if (width == PluginWidth::Bits32) FThirtyTwoBitUnavailable = true;
    return false;
}

void TSusiePlugIn::HelperFailed(TPlug& plug, HelperEnd end) {
    if (plug.Faulted) return;
    // A helper that could not start again says nothing about the plug-in.
    if (end == HelperEnd::Lost && plug.Helper->CannotStart()) return;
    SetAside(plug, end == HelperEnd::Hung || end == HelperEnd::Cancelled);
}

// A slot number means something only to the helper process that gave it out. Start comes before
// the comparison because it may bring up a new process: with LoadedIn 1 and Generation() now 2,
// the plug-in is loaded again and gets a new slot.
bool TSusiePlugIn::EnsureLoaded(TPlug& plug) {
    PluginHelper& helper = *plug.Helper;
    if (!helper.Start()) return false;
    if (plug.LoadedIn == helper.Generation()) return true;
    helper::LoadedMessage loaded{};
    const HelperEnd end = helper.Load(FullPath(plug.FileName), loaded);
    if (end != HelperEnd::Answered) {
        HelperFailed(plug, end);
        return false;
    }
    if (loaded.status != helper::LoadStatus::Loaded) return false;  // gone since the scan
    plug.Slot = loaded.slot;
    plug.LoadedIn = helper.Generation();
    plug.Exports = loaded.exports;
    return true;
}

TSusiePlugIn::Offer TSusiePlugIn::OfferToHelper(TPlug& plug, std::int32_t size,
                                                graphics::TBitmap& bitmap, SharedInput& input) {
    // Both bits are needed: exports of 12 (4 + 8) pass, 5 (1 + 4) does not. The exports known from
    // an earlier load decide, so no helper is started for a plug-in that cannot decode.
    if (!(plug.Exports & helper::HasIsSupported) || !(plug.Exports & helper::HasGetPicture)) return Offer::NotMine;
    if (!EnsureLoaded(plug) || !input.Section()) return Offer::NotMine;
    PluginHelper& helper = *plug.Helper;
    HelperEnd end = helper.ShareData(input.Section(), input.Bytes());
    if (end != HelperEnd::Answered) {
        HelperFailed(plug, end);
        return Offer::NotMine;
    }
    input.GivenTo(helper);
    int supported = 0;
    end = helper.Supported(plug.Slot, supported);
    if (end != HelperEnd::Answered) {
        HelperFailed(plug, end);
        return Offer::NotMine;
    }
    if (supported == 0) return Offer::NotMine;
    int result = 0;
    std::vector<std::uint8_t> info;
    HANDLE rows = nullptr;
    std::uint64_t rowsSize = 0;
    const auto progress = [this](int num, int denom) {
        // The callback's return value can be ignored, as it reports the same FStopRequested that
        // is returned below.
        ProgressCallback(num, denom, reinterpret_cast<std::intptr_t>(this));
        return FStopRequested;
    };
    end = helper.Picture(plug.Slot, size, progress, result, info, rows, rowsSize);
    if (end != HelperEnd::Answered) {
        HelperFailed(plug, end);
        // Decode gives up altogether on Stopped, but asks the next plug-in after Failed.
        return FStopRequested ? Offer::Stopped : Offer::Failed;
    }
    void* view = MapHelperRows(rows, rowsSize);
    // Captured by value, since an adopting picture calls this long after the function has
    // returned.
    const auto release = [rows, view] {
        if (view) UnmapViewOfFile(view);
        if (rows) CloseHandle(rows);
    };
    if (result != 0 || FStopRequested || !view) {
        release();
        return FStopRequested ? Offer::Stopped : Offer::Failed;
    }
    // The rows stay in the section: the picture maps them as its own memory when it can.
    bool adopted = false;
    const bool decoded = graphics::DibFromBlocks(info.data(), info.size(), static_cast<std::uint8_t*>(view),
                                                 static_cast<std::size_t>(rowsSize), bitmap, release, adopted);
    // Exactly one side releases the rows: the picture if it adopted them, otherwise this function,
    // whether or not decoding succeeded.
    if (!adopted) release();
    return decoded ? Offer::Decoded : Offer::Failed;
}

}  // namespace plugins
