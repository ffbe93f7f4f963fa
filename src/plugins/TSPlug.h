#pragma once
// The plug-in host: finds, loads and describes picture decoder plug-ins (*.SPI) and decodes
// pictures through them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"
#include "plugins/PluginCalls.h"
#include "plugins/PluginHelper.h"
#include "core/SusieApi.h"
#include "ui/PreviewDecoder.h"

namespace plugins {

class TSusiePlugIn;
class SharedInput;

// Progress while a plug-in decodes: nNum out of nDenom.
using TWorking = std::function<void(TSusiePlugIn* Sender, int nNum, int nDenom)>;

struct ModuleDeleter {
    void operator()(HMODULE module) const;
};

// One loaded plug-in. Texts are the plug-in's own bytes (Shift-JIS); FileName is the path the
// library was loaded from (UTF-8), exactly as composed from the scan's mask.
struct TPlug {
    std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter> Module;  // unloaded with the record
    std::string FileName;
    std::string ApiVersion;
    std::string Name;
    std::string Extension;    // the last format pair's pattern, upper-cased
    std::string Description;  // the last format pair's description
    GetPluginInfoProc GetPluginInfo = nullptr;
    GetPictureInfoProc GetPictureInfo = nullptr;
    IsSupportedProc IsSupported = nullptr;
    GetPictureProc GetPicture = nullptr;
    GetPreviewProc GetPreview = nullptr;
    std::vector<std::string> Extensions;
    std::vector<std::string> Descriptions;
    // A fault escaped one of its calls: it is asked nothing more, and its library stays loaded
    // (its state is unknown, so neither its clean-up nor its memory can be trusted).
    bool Faulted = false;
    // Shared with the open dialog's preview decoders made from this record.
    std::shared_ptr<PluginCalls> Calls = std::make_shared<PluginCalls>();
    // A plug-in run in a helper process: the helper, its number there and the helper's start
    // it was loaded in (another start loads it again), and the entry points it exports. Its
    // own entry points above are then none: they live in the other process.
    PluginHelper* Helper = nullptr;
    std::uint32_t Slot = 0;
    std::uint32_t LoadedIn = 0;
    std::uint32_t Exports = 0;

    HMODULE Handle() const { return Module.get(); }
};

class TSusiePlugIn {
public:
    TSusiePlugIn();
    virtual ~TSusiePlugIn();
    TSusiePlugIn(const TSusiePlugIn&) = delete;
    TSusiePlugIn& operator=(const TSusiePlugIn&) = delete;

    std::uint16_t CustomCode = 0;
    bool AutoSusie = false;
    TWorking OnWorking;

    // Loads and accepts the plug-ins that the mask (a folder part and a pattern, "*.SPI" or
    // "C:\\folder\\*.SPI") finds; returns how many this call accepted.
    virtual int LoadPlugIns(const std::string& Mask);
    // Unloads every plug-in and empties the list.
    virtual void FreePlugIns();
    // The record at Index, or none.
    virtual const TPlug* GetPlugIn(int Index) const;
    // Reads the file whole and decodes it; false when no plug-in decodes it (bitmap untouched).
    // A file that can't be read fails with its message.
    virtual bool LoadFromFile(const std::string& FileName, graphics::TBitmap* Bitmap);
    // Offers the data to the plug-ins in list order until one decodes it into Bitmap. The data
    // must stay readable for at least 2 KiB (LoadFromFile pads it).
    virtual bool LoadFromMemory(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap* Bitmap);
    // Decodes Size bytes of a memory stream's block.
    virtual bool LoadFromStream(const std::vector<std::uint8_t>& Stream, std::int32_t Size, graphics::TBitmap* Bitmap);
    // After stored settings are read: scans the current folder when AutoSusie is set.
    virtual void Loaded();
    // Called from OnWorking: asks the plug-in that is decoding to stop. The decode then fails
    // (no further plug-in is asked), whatever the plug-in does with the request.
    void StopDecoding() { FStopRequested = true; }
    // The file names of the plug-ins set aside after a fault since the last call, each once, for
    // the command that called them to tell the user when it is done.
    std::vector<std::string> TakeNewlyFaulted();
    // The same for plug-ins set aside because they stopped answering (Esc, or silent too long).
    std::vector<std::string> TakeNewlyHung();
    bool HasNewlyFaulted() const;

    // The 64-bit edition: every plug-in but the bundled ones (these file names, of the program's
    // width) runs in a helper process of its width, TrapellaSpi32.exe or TrapellaSpi64.exe from
    // helperFolder; a 32-bit *.spi beside a *.sph of the same name is left for that one.
    void RunInHelpers(const std::string& helperFolder, std::vector<std::string> bundledNames);
    // True once a 32-bit plug-in was found that this machine cannot run (no 32-bit helper starts).
    bool ThirtyTwoBitUnavailable() const { return FThirtyTwoBitUnavailable; }
    // How long a plug-in in a helper may report nothing before it counts as hung.
    void SetSilenceLimit(std::uint32_t milliseconds);

    // The open dialog's preview decoder: runs on any thread and touches nothing of the host but
    // what the records share (their entry points as they are now, and their PluginCalls).
    ui::PreviewDecoder PreviewDecoder() const;

    int Count() const { return static_cast<int>(FPlugIns.size()); }
    // True when no record was loaded from exactly this path.
    bool IsNewPlugIn(const std::string& Path) const;
    const std::string& Filter() const { return FFilter; }

    // The most format pairs asked of one plug-in: a plug-in that never says "no more" must not
    // keep the scan going for ever.
    static constexpr int MaxFormatPairs = 1000;

private:
    static int __stdcall ProgressCallback(int nNum, int nDenom, std::intptr_t lData);
    std::unique_ptr<TPlug> Query(const std::string& path, bool& accept);
    // The helper a candidate runs in, or none when it is loaded into the program; false when it
    // can run nowhere here.
    bool ChooseHost(const std::string& path, const std::wstring& full, PluginHelper*& helper);
    // Loads a helper's plug-in into its current start; false when it cannot be asked now.
    bool EnsureLoaded(TPlug& plug);
    // Sets the plug-in aside after a helper call that did not answer.
    void HelperFailed(TPlug& plug, HelperEnd end);
    // Offers the data to the plug-ins in list order; input shares it with the helpers.
    bool Decode(const std::uint8_t* Buffer, std::int32_t Size, graphics::TBitmap& picture, SharedInput& input);
    enum class Offer { NotMine, Decoded, Failed, Stopped };
    Offer OfferToHelper(TPlug& plug, std::int32_t size, graphics::TBitmap& bitmap,
                        SharedInput& input);
    // Marks the plug-in faulted, keeps its library loaded for good and notes it for the user.
    // Unloads the record's library, its clean-up code under the guard; a fault there sets the
    // plug-in aside like a fault in any other of its calls.
    void Unload(TPlug& plug);
    void SetAside(TPlug& plug, bool hung = false);
    bool IsSetAside(const std::wstring& fullPath) const;
    // Sets aside the plug-ins that faulted in a preview since the host last looked.
    void AdoptPreviewFaults();

    std::vector<std::unique_ptr<TPlug>> FPlugIns;
    std::string FFilter;
    std::vector<std::wstring> FFaultedPaths;  // full paths: never loaded or asked again
    std::vector<std::string> FNewlyFaulted;   // file names not yet told
    std::vector<std::string> FNewlyHung;      // file names not yet told
    // The 64-bit edition's helpers, and which plug-ins stay in the program.
    std::unique_ptr<PluginHelper> FHelper32, FHelper64;
    std::vector<std::string> FBundledNames;
    bool FThirtyTwoBitUnavailable = false;
    bool FStopRequested = false;
};

// The scan's path made absolute; empty when the system cannot.
std::wstring FullPath(const std::string& path);

// Shift-JIS text of a plug-in as UTF-8, for what the user sees.
std::string PluginTextToUtf8(const std::string& text);

}  // namespace plugins
