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
#include "plugins/SusieApi.h"
#include "ui/PreviewDecoder.h"

namespace plugins {

class TSusiePlugIn;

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
    bool HasNewlyFaulted() const;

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
    // Marks the plug-in faulted, keeps its library loaded for good and notes it for the user.
    // Unloads the record's library, its clean-up code under the guard; a fault there sets the
    // plug-in aside like a fault in any other of its calls.
    void Unload(TPlug& plug);
    void SetAside(TPlug& plug);
    bool IsSetAside(const std::wstring& fullPath) const;
    // Sets aside the plug-ins that faulted in a preview since the host last looked.
    void AdoptPreviewFaults();

    std::vector<std::unique_ptr<TPlug>> FPlugIns;
    std::string FFilter;
    std::vector<std::wstring> FFaultedPaths;  // full paths: never loaded or asked again
    std::vector<std::string> FNewlyFaulted;   // file names not yet told
    bool FStopRequested = false;
};

// Shift-JIS text of a plug-in as UTF-8, for what the user sees.
std::string PluginTextToUtf8(const std::string& text);

}  // namespace plugins
