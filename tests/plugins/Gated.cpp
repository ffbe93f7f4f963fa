// tgate.spi: a TPF decoder that, for a picture of variant 100 or more, first tells the test it
// is inside GetPicture (the event "TrapellaGateEntered<variant>" set) and then waits until the
// test opens its gate ("TrapellaGateOpen<variant>"), and never asks the progress callback: a
// plug-in that hangs for as long as the test wants, or until the process ends. Other variants
// are not its own. From variant 200 it instead reports progress (0 of 1) every 10 ms until the
// callback asks it to stop, then sets "TrapellaGateStopped<variant>" and returns "aborted".
#include "PluginCommon.h"

#include <string>

namespace {

constexpr std::uint8_t FirstGatedVariant = 100, FirstStoppableVariant = 200;

std::uint8_t VariantAt(std::uintptr_t dw) { return reinterpret_cast<const std::uint8_t*>(dw)[5]; }

HANDLE Event(const char* what, int variant) {
    const std::string name = std::string("TrapellaGate") + what + std::to_string(variant);
    return CreateEventA(nullptr, TRUE, FALSE, name.c_str());
}

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF gated decoder", "*.tpf", "TPF gated"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    return testspi::IsTinyAt(dw) && VariantAt(dw) >= FirstGatedVariant ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    const int variant = reinterpret_cast<const std::uint8_t*>(buf)[5];
    if (variant >= FirstStoppableVariant) {
        const HANDLE entered = Event("Entered", variant), stopped = Event("Stopped", variant);
        SetEvent(entered);
        while (progress == nullptr || progress(0, 1, lData) == 0) Sleep(10);
        SetEvent(stopped);
        CloseHandle(entered);
        CloseHandle(stopped);
        return plugins::SpiAborted;
    }
    const HANDLE entered = Event("Entered", variant), open = Event("Open", variant);
    SetEvent(entered);
    WaitForSingleObject(open, INFINITE);
    CloseHandle(entered);
    CloseHandle(open);
    // Deaf to a stop to the end: the picture comes whether it is still wanted or not.
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, nullptr, 0, {});
}
