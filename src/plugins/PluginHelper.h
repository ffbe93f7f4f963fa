#pragma once
// The program's end of one plug-in helper process (TrapellaSpi32.exe or TrapellaSpi64.exe): it
// starts the helper when first needed, sends it requests and waits for each answer on the
// window thread without freezing the windows (HelperWait). A helper that faults, ends or hangs
// is ended; the next call starts a new one, whose Generation tells the plug-ins loaded in the
// old one to load again.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "plugins/HelperProtocol.h"

namespace plugins {

// How a call to the helper ended.
enum class HelperEnd {
    Answered,   // the plug-in returned
    Faulted,    // the plug-in faulted; the helper ended
    Lost,       // the helper ended, or could not start, or said nonsense
    Hung,       // silent for the limit: the helper was ended
    Cancelled,  // Esc: the helper was ended
};

class PluginHelper {
public:
    explicit PluginHelper(std::wstring program) : program_(std::move(program)) {}
    ~PluginHelper() { End(); }
    PluginHelper(const PluginHelper&) = delete;
    PluginHelper& operator=(const PluginHelper&) = delete;

    // Starts the helper unless it runs; false when it cannot (no such file, or a width this
    // machine does not run), and from then on for good.
    bool Start();
    bool CannotStart() const { return cannotStart_; }
    // Changes with each start of the helper.
    std::uint32_t Generation() const { return generation_; }
    // Ends the helper process (the plug-ins in it with it).
    void End();
    std::uint32_t SilenceLimitMs = 30000;

    HelperEnd Load(const std::wstring& path, helper::LoadedMessage& loaded);
    HelperEnd Info(std::uint32_t slot, int number, char (&buffer)[helper::InfoBufferSize], int& result);
    // Hands the helper the file's bytes: a section of bytes bytes, unless it has it already.
    HelperEnd ShareData(HANDLE section, std::uint64_t bytes);
    // The section given last is gone: the next ShareData hands the helper its successor.
    void ForgetData() { sharedSection_ = nullptr; }
    HelperEnd Supported(std::uint32_t slot, int& result);
    // progress(num, denom) returns true to ask the plug-in to stop. On Answered with result 0,
    // info holds the BITMAPINFO and rows the pixel rows' section (ours to close), or none.
    HelperEnd Picture(std::uint32_t slot, std::int64_t size, const std::function<bool(int, int)>& progress,
                      int& result, std::vector<std::uint8_t>& info, HANDLE& rows, std::uint64_t& rowsSize);
    HelperEnd Unload(std::uint32_t slot);

private:
    HelperEnd Call(helper::Kind kind, const void* payload, std::uint32_t size, helper::Kind answer,
                   std::vector<std::uint8_t>& reply, const std::function<bool(int, int)>* progress = nullptr);
    template <class Done>
    HelperEnd Ask(helper::Kind kind, const void* payload, std::uint32_t size, helper::Kind answer, Done& done);
    HelperEnd Receive(class HelperWait& wait, helper::Header& header, std::vector<std::uint8_t>& payload);
    bool Write(const void* data, std::size_t size);
    HelperEnd Read(HelperWait& wait, void* data, std::size_t size);
    HelperEnd Lose(HelperEnd why);

    std::wstring program_;
    HANDLE process_ = nullptr;
    HANDLE pipe_ = nullptr;
    HANDLE event_ = nullptr;
    bool cannotStart_ = false;
    std::uint32_t generation_ = 0;
    HANDLE sharedSection_ = nullptr;  // what the helper of this generation maps now
};

}  // namespace plugins
