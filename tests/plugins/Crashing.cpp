// TPF plug-ins that crash, one way each (one compile definition per plug-in). Each accepts TPF
// files in IsSupported unless said otherwise:
//   TEST_SPI_TNULLWRITE  GetPicture decodes into its two handles, then writes through a null
//                        pointer: what it handed back must not be used
//   TEST_SPI_TOVERRUN    GetPicture writes on past the end of a 4 MiB block it allocated, into
//                        the unmapped memory beyond
//   TEST_SPI_TDIVZERO    IsSupported divides an integer by zero
//   TEST_SPI_TRECURSE    GetPicture recurses without end: a stack overflow
//   TEST_SPI_TTHROW      GetPluginInfo throws a C++ exception out of the plug-in
//   TEST_SPI_TRAISE      GetPicture raises a non-continuable software exception of its own
//   TEST_SPI_TABORT      GetPicture calls abort(), as a failed assertion does
//   TEST_SPI_TDETACH     interface version "00AM", so the host unloads it after the scan; its
//                        clean-up code then writes through a null pointer
#include "PluginCommon.h"

#include <cstdlib>
#include <stdexcept>

namespace {

#if defined(TEST_SPI_TDETACH)
const char* const kVersion = "00AM";
#else
const char* const kVersion = "00IN";
#endif

#if defined(TEST_SPI_TRECURSE)
#pragma GCC diagnostic ignored "-Winfinite-recursion"
// Every level keeps a frame of its own alive: the adding after the call rules out a tail call.
__attribute__((noinline)) int Recurse(volatile const char* previous) {
    volatile char frame[512];
    frame[0] = static_cast<char>(previous[0] + 1);
    return Recurse(frame) + frame[1];
}
#endif

}  // namespace

#if defined(TEST_SPI_TDETACH)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {  // unloaded, not the process ending
        volatile int* volatile nowhere = nullptr;
        *nowhere = 1;
    }
    return TRUE;
}
#endif

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
#if defined(TEST_SPI_TTHROW)
    if (infono == 1) throw std::runtime_error("a plug-in's own failure");
#endif
    return testspi::AnswerInfo({kVersion, "TPF crashing decoder", "*.tpf", "TPF crash"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
#if defined(TEST_SPI_TDIVZERO)
    volatile int numerator = 7, zero = 0;  // not folded: the division happens at run time
    if (testspi::IsTinyAt(dw)) return numerator / zero;
#endif
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture([[maybe_unused]] const char* buf, [[maybe_unused]] std::intptr_t len,
                                         [[maybe_unused]] unsigned int flag, [[maybe_unused]] HANDLE* pHBInfo,
                                         [[maybe_unused]] HANDLE* pHBm,
                                         [[maybe_unused]] plugins::ProgressCallback progress,
                                         [[maybe_unused]] std::intptr_t lData) {
#if defined(TEST_SPI_TNULLWRITE)
    const int result = testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
    volatile int* volatile nowhere = nullptr;
    *nowhere = result;
    return result;
#elif defined(TEST_SPI_TOVERRUN)
    // Blocks this large get pages of their own, so the overrun soon leaves mapped memory.
    const std::size_t size = std::size_t{4} << 20;
    auto* block = static_cast<volatile std::uint8_t*>(LocalAlloc(LMEM_FIXED, size));
    if (block == nullptr) return plugins::SpiNoMemory;
    for (std::size_t i = 0;; i += 16) block[i] = 0xAB;
#elif defined(TEST_SPI_TRECURSE)
    return Recurse(buf);
#elif defined(TEST_SPI_TRAISE)
    RaiseException(0xE0001234, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return plugins::SpiInternalError;
#elif defined(TEST_SPI_TABORT)
    std::abort();
#else
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
#endif
}
