// TPF decoders that test what the host does around a call, one compile definition each:
//   TEST_SPI_TFPU         decodes like tgood, but loading it and every call leave the
//                         floating-point unit rounding toward zero with its exceptions unmasked
//   TEST_SPI_TTAIL        decodes like tgood only when the bytes after the file's end, up to the
//                         next multiple of 8 KiB, are all zero (3 otherwise)
//   TEST_SPI_TSAMEHANDLE  succeeds with one block handed back as both the header and the pixels
//   TEST_SPI_TFAILKEEP    decodes, then fails with both handles still set; the blocks stay its own
//                         (BlocksIntact tells whether anyone else freed them)
#include "PluginCommon.h"

#include <float.h>

#include <cstring>

namespace {

const char* const kVersion = "00IN";

#if defined(TEST_SPI_TFPU)
// Truncating rounding and unmasked division by zero and invalid operations, in both the x87
// unit and SSE: what some compilers' runtimes leave behind.
void SpoilFloatingPoint() {
    unsigned int state = 0;
    _controlfp_s(&state, _RC_CHOP, _MCW_RC);
    _controlfp_s(&state, _EM_INEXACT | _EM_UNDERFLOW | _EM_OVERFLOW | _EM_DENORMAL, _MCW_EM);
    unsigned int mxcsr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
    mxcsr |= 0x6000u;                      // round toward zero
    mxcsr &= ~(0x0080u | 0x0200u);         // unmask invalid and divide-by-zero
    __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsr));
}
#else
void SpoilFloatingPoint() {}
#endif

#if defined(TEST_SPI_TFAILKEEP)
// The blocks of the last failed call, which this plug-in still owns.
HANDLE keptInfo = nullptr, keptBits = nullptr;
#endif

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) SpoilFloatingPoint();
    return TRUE;
}

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    SpoilFloatingPoint();
    return testspi::AnswerInfo({kVersion, "TPF quirk decoder", "*.tpf", "TPF picture"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    SpoilFloatingPoint();
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    SpoilFloatingPoint();
#if defined(TEST_SPI_TTAIL)
    if ((flag & 7) == 1) {
        const std::size_t end = (static_cast<std::size_t>(len) + 8191) / 8192 * 8192;
        for (std::size_t i = static_cast<std::size_t>(len); i < end; ++i)
            if (buf[i] != 0) return plugins::SpiBrokenData;
    }
#endif
#if defined(TEST_SPI_TSAMEHANDLE)
    HANDLE info = nullptr, bits = nullptr;
    const int result = testspi::GetPicture(buf, len, flag, &info, &bits, progress, lData, {});
    if (result != 0) return result;
    // One block holding the header and colour table, then the pixels, handed back twice.
    const std::size_t infoSize = LocalSize(info), bitsSize = LocalSize(bits);
    HLOCAL both = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, infoSize + bitsSize);
    auto* to = static_cast<char*>(LocalLock(both));
    std::memcpy(to, LocalLock(info), infoSize);
    std::memcpy(to + infoSize, LocalLock(bits), bitsSize);
    LocalUnlock(both);
    LocalUnlock(info);
    LocalUnlock(bits);
    LocalFree(info);
    LocalFree(bits);
    *pHBInfo = both;
    *pHBm = both;
    return 0;
#elif defined(TEST_SPI_TFAILKEEP)
    // A failing call leaves its blocks with the plug-in: it may have freed them already, or, as
    // here, still use them. Either way the host must not free them.
    const int result = testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
    if (result != 0) return result;
    keptInfo = *pHBInfo;
    keptBits = *pHBm;
    return plugins::SpiBrokenData;
#else
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
#endif
}

#if defined(TEST_SPI_TFAILKEEP)
// 1 while both blocks of the last failed call are still allocated.
TEST_SPI_EXPORT int __stdcall BlocksIntact() {
    return keptInfo && keptBits && LocalSize(keptInfo) != 0 && LocalSize(keptBits) != 0 ? 1 : 0;
}
#endif
