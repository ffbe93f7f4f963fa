// tblocks.spi: decodes TPF like tgood, but first asks for a scratch block larger than the pixel
// block and frees it once done, as decoders with a work area do. The TPF variant byte chooses how:
//   1  scratch from GlobalAlloc, pixel block + 64 KiB; the pixel block handed back from GlobalAlloc
//   2  scratch from LocalAlloc, pixel block + 64 KiB
//   3  scratch from LocalAlloc, twice the pixel block
//   4  scratch grown by LocalReAlloc from 4 KiB to the pixel block + 64 KiB
//   other: no scratch
#include "PluginCommon.h"

#include <cstring>

namespace {

enum Variant : std::uint8_t { GlobalScratch = 1, LocalScratch = 2, DoubleScratch = 3, GrownScratch = 4 };

// The pixel block's size, as testspi::Decode will ask for it.
std::size_t PixelBlockSize(const tpf::TinyView& view) {
    return static_cast<std::size_t>(core::RowBytes(static_cast<std::uint64_t>(view.width), static_cast<unsigned>(view.bits)) *
                                    static_cast<std::uint64_t>(view.height));
}

// The same block, now from GlobalAlloc.
HGLOBAL AsGlobal(HLOCAL block) {
    const SIZE_T size = LocalSize(block);
    HGLOBAL global = GlobalAlloc(GHND, size);
    if (global) {
        std::memcpy(GlobalLock(global), LocalLock(block), size);
        GlobalUnlock(global);
        LocalUnlock(block);
    }
    LocalFree(block);
    return global;
}

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF scratch-block decoder", "*.tpf", "TPF picture"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    if (!pHBInfo || !pHBm) return plugins::SpiInternalError;
    *pHBInfo = *pHBm = nullptr;
    std::vector<std::uint8_t> storage;
    tpf::TinyView view;
    if (const int read = testspi::ReadInput(buf, len, flag, storage, view); read != plugins::SpiSuccess) return read;
    const std::size_t pixels = PixelBlockSize(view);
    HGLOBAL globalScratch = nullptr;
    HLOCAL localScratch = nullptr;
    switch (view.variant) {
        case GlobalScratch: globalScratch = GlobalAlloc(GMEM_MOVEABLE, pixels + 65536); break;
        case LocalScratch: localScratch = LocalAlloc(LMEM_MOVEABLE, pixels + 65536); break;
        case DoubleScratch: localScratch = LocalAlloc(LMEM_MOVEABLE, 2 * pixels); break;
        case GrownScratch:
            localScratch = LocalAlloc(LMEM_MOVEABLE, 4096);
            if (localScratch) {
                HLOCAL grown = LocalReAlloc(localScratch, pixels + 65536, LMEM_MOVEABLE);
                if (grown) localScratch = grown;
            }
            break;
        default: break;
    }
    HLOCAL info = nullptr, bits = nullptr;
    const int result = testspi::Decode(view, {}, info, bits, progress, lData);
    if (globalScratch) GlobalFree(globalScratch);
    if (localScratch) LocalFree(localScratch);
    if (result != plugins::SpiSuccess) return result;
    if (view.variant == GlobalScratch) bits = AsGlobal(bits);
    if (!bits) {
        LocalFree(info);
        return plugins::SpiNoMemory;
    }
    *pHBInfo = info;
    *pHBm = bits;
    return plugins::SpiSuccess;
}
