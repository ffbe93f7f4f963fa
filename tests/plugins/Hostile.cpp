// thostile.spi: accepts TPF and returns 0 from GetPicture with a result chosen by the picture's
// variant byte (tpf::Hostile in TinyFormat.h): broken headers, short or missing blocks, sizes
// that overflow. Blocks stay small whatever the header claims. Variant 18 is a legitimate
// 24-bit result with a BITMAPCOREHEADER; 19 (and 0 or any unknown value) a valid result.
#include <climits>
#include <cstring>
#include <type_traits>

#include "PluginCommon.h"

namespace {

// Replaces block by a new one of size bytes holding its first bytes.
bool Shrink(HLOCAL& block, std::size_t size) {
    // The block comes from a movable allocation, so it must be locked to get an address. size must
    // not exceed the old block's size, because NewBlock copies that many bytes from it.
    const void* old = LocalLock(block);
    HLOCAL smaller = testspi::NewBlock(size, old, size);
    LocalUnlock(block);
    // The old block is freed only once its copy exists. On failure block still holds its old
    // handle, which the caller has to free.
    if (smaller == nullptr) {
        return false;
    }
    LocalFree(block);
    block = smaller;
    return true;
}

// A valid 24-bit result of view with a 12-byte core header, rows bottom-up padded to 4 bytes.
int CoreResult(const tpf::TinyView& view, HLOCAL& info, HLOCAL& bits) {
    // This header is 12 bytes long, with 16-bit width and height. Spoil writes BITMAPINFOHEADER
    // fields and would run past its end, so a core result must not be passed to it.
    const BITMAPCOREHEADER header{sizeof(BITMAPCOREHEADER), static_cast<WORD>(view.width),
                                  static_cast<WORD>(view.height), 1, 24};
    // A row 3 pixels wide has 9 bytes of colour and takes 12 in the block. NewBlock zeroes its
    // memory, so the 3 bytes of padding stay 0.
    const auto stride = static_cast<std::size_t>(core::RowBytes(static_cast<std::uint64_t>(view.width), 24));
    info = testspi::NewBlock(sizeof header, &header, sizeof header);
    bits = testspi::NewBlock(stride * static_cast<std::size_t>(view.height));
    // One allocation can fail without the other, so whichever block exists is freed and both
    // handles go back to null.
    if (info == nullptr || bits == nullptr) {
        if (info != nullptr) LocalFree(info);
        if (bits != nullptr) LocalFree(bits);
        info = bits = nullptr;
        return plugins::SpiNoMemory;
    }
    auto* out = static_cast<std::uint8_t*>(LocalLock(bits));
    for (int y = 0; y < view.height; ++y) {
        // Row 0 of the view is the top one and goes last: with a height of 3, y = 0 lands in row 2
        // of the block.
        std::uint8_t* row = out + stride * static_cast<std::size_t>(view.height - 1 - y);
        for (int x = 0; x < view.width; ++x) {
            const std::uint32_t c = view.RgbAt(x, y);
            // The lowest byte goes first, giving the blue, green, red order of a 24-bit bitmap:
            // 0x112233 is stored as 33 22 11.
            row[x * 3] = static_cast<std::uint8_t>(c);
            row[x * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
            row[x * 3 + 2] = static_cast<std::uint8_t>(c >> 16);
        }
    }
    LocalUnlock(bits);
    return plugins::SpiSuccess;
}

// Spoils a valid result (info, bits) as the variant asks.
bool Spoil(std::uint8_t variant, HLOCAL& info, HLOCAL& bits) {
    // Variants that replace or drop a whole block are dealt with here and return at once. The
    // header is locked only afterwards, when info is sure to be a full block.
    switch (variant) {
        case tpf::HostileShortPixelBlock: {
            // The header goes on describing the full picture while half the pixel memory is left.
            // A size of 0 is raised to 1, so there is still a block to hand back.
            const std::size_t size = LocalSize(bits) / 2;
            return Shrink(bits, size == 0 ? 1 : size);
        }
        case tpf::HostileShortInfoBlock:
            // 20 bytes hold the fields from biSize to biCompression; biSizeImage and all after it
            // are cut off, though biSize still says 40.
            return Shrink(info, 20);
        case tpf::HostileNullInfoHandle:
            // Freed here because the host gets a null handle and could not free the block itself.
            LocalFree(info);
            info = nullptr;
            return true;
        case tpf::HostileNullBitsHandle:
            LocalFree(bits);
            bits = nullptr;
            return true;
        default:
            break;
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(LocalLock(info));
    switch (variant) {
        // Real sizes are 12 for a core header and 40 for this one; 13 and 39 each miss one of them
        // by a single byte.
        case tpf::HostileHeaderSize0: header->biSize = 0; break;
        case tpf::HostileHeaderSize13: header->biSize = 13; break;
        case tpf::HostileHeaderSize39: header->biSize = 39; break;
        case tpf::HostilePlanes2: header->biPlanes = 2; break;
        case tpf::HostileBitCount7: header->biBitCount = 7; break;
        case tpf::HostileCompression5: header->biCompression = 5; break;
        case tpf::HostileWidth0: header->biWidth = 0; break;
        case tpf::HostileHeight0: header->biHeight = 0; break;
        case tpf::HostileWidth70000: header->biWidth = 70000; break;
        case tpf::HostileHeightMinus70000: header->biHeight = -70000; break;
        // INT_MIN has no positive counterpart in 32 bits, so a reader cannot simply negate it to
        // get the row count.
        case tpf::HostileHeightInt32Min: header->biHeight = INT_MIN; break;
        // More than the 256 colours that 8 bits can index; the info block does not grow to match.
        case tpf::HostileColourTableTooLong: header->biClrUsed = 300; break;
        case tpf::HostileOverflowingSize:
            // 65000 * 65000 * 4 is 16,900,000,000 bytes, which wraps to 4,015,098,112 in 32 bits.
            // A biSizeImage of 0 leaves the host to work out the size itself.
            header->biWidth = 65000;
            header->biHeight = 65000;
            header->biBitCount = 32;
            header->biClrUsed = 0;
            header->biSizeImage = 0;
            break;
        default: break;
    }
    LocalUnlock(info);
    return true;
}

// Decodes a proper picture first and damages it afterwards, so each variant differs from a good
// result in its own way only.
int Hostile(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo, HANDLE* pHBm,
            plugins::ProgressCallback progress, std::intptr_t lData) {
    if (pHBInfo == nullptr || pHBm == nullptr) {
        return plugins::SpiInternalError;
    }
    *pHBInfo = nullptr;
    *pHBm = nullptr;
    try {
        // Holds the bytes when the input is a file, so it has to live as long as view is in use.
        std::vector<std::uint8_t> storage;
        tpf::TinyView view;
        int result = testspi::ReadInput(buf, len, flag, storage, view);
        if (result != plugins::SpiSuccess) {
            return result;
        }
        HLOCAL info = nullptr;
        HLOCAL bits = nullptr;
        if (view.variant == tpf::HostileCoreHeader) {
            result = CoreResult(view, info, bits);
        } else {
            result = testspi::Decode(view, {}, info, bits, progress, lData);
            // Spoil fails only when Shrink gets no memory. Both blocks still exist then and are
            // freed here, while the host's handles stay null.
            if (result == plugins::SpiSuccess && !Spoil(view.variant, info, bits)) {
                if (info != nullptr) LocalFree(info);
                if (bits != nullptr) LocalFree(bits);
                return plugins::SpiNoMemory;
            }
        }
        // From here the host owns the blocks. A handle that Spoil set to null is passed on as
        // null, together with the success code.
        if (result == plugins::SpiSuccess) {
            *pHBInfo = info;
            *pHBm = bits;
        }
        return result;
    } catch (...) {
        return plugins::SpiNoMemory;
    }
}

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF hostile decoder", "*.tpf", "TPF picture"}, infono, buf, buflen);
}

// Looks at the signature alone, so the variant plays no part until GetPicture.
TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPictureInfo(const char* /*buf*/, std::intptr_t /*len*/, unsigned int /*flag*/,
                                             plugins::PictureInfo* /*lpInfo*/) {
    return plugins::SpiNotImplemented;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    return Hostile(buf, len, flag, pHBInfo, pHBm, progress, lData);
}

TEST_SPI_EXPORT int __stdcall GetPreview(const char* /*buf*/, std::intptr_t /*len*/, unsigned int /*flag*/,
                                         HANDLE* /*pHBInfo*/, HANDLE* /*pHBm*/,
                                         plugins::ProgressCallback /*progress*/, std::intptr_t /*lData*/) {
    return plugins::SpiNotImplemented;
}

// A changed parameter or return type in one of these exports stops the build here.
static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&IsSupported), plugins::IsSupportedProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
