// tqoi.spi: a QOI decoder written as a third-party plug-in would be, for a real format the host
// knows nothing of. Only the file in memory is decoded (a file name gives "not implemented");
// the result is a 24-bit bottom-up DIB, alpha composited over white. Every read is bounded by
// the length given, and sizes and truncated data are refused before anything is trusted.
#include "PluginCommon.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr std::uint8_t kMagic[4] = {'q', 'o', 'i', 'f'};
constexpr std::size_t kHeaderSize = 14;
constexpr std::uint8_t kEndMarker[8] = {0, 0, 0, 0, 0, 0, 0, 1};

// Beyond this the block of rows would run to hundreds of MB: refused as "no memory".
constexpr std::uint64_t kMaxPixels = 100'000'000;

// One run byte covers at most this many pixels, so fewer bytes than pixels / 62 cannot hold it.
constexpr std::uint64_t kMaxRun = 62;

constexpr int kBandRows = 16;

enum : std::uint8_t {
    OpIndex = 0x00,
    OpDiff = 0x40,
    OpLuma = 0x80,
    OpRun = 0xC0,
    OpRgb = 0xFE,
    OpRgba = 0xFF,
};

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

std::uint32_t BigEndian32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

int HashOf(const Rgba& c) { return (c.r * 3 + c.g * 5 + c.b * 7 + c.a * 11) % 64; }

std::uint8_t OverWhite(std::uint8_t c, std::uint8_t a) {
    return static_cast<std::uint8_t>((c * a + 255 * (255 - a) + 127) / 255);
}

// Frees both blocks (either may be null) and answers result.
int Release(HLOCAL info, HLOCAL bits, int result) {
    if (info != nullptr) LocalFree(info);
    if (bits != nullptr) LocalFree(bits);
    return result;
}

int Decode(const std::uint8_t* data, std::size_t size, HLOCAL& infoOut, HLOCAL& bitsOut,
           plugins::ProgressCallback progress, std::intptr_t lData) {
    if (size < 4 || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
        return plugins::SpiUnknownFormat;
    }
    if (size < kHeaderSize + sizeof kEndMarker) {
        return plugins::SpiBrokenData;
    }
    const std::uint32_t width = BigEndian32(data + 4);
    const std::uint32_t height = BigEndian32(data + 8);
    const std::uint8_t channels = data[12];
    const std::uint8_t colourSpace = data[13];
    if (width == 0 || height == 0 || (channels != 3 && channels != 4) || colourSpace > 1) {
        return plugins::SpiBrokenData;
    }
    // Both below 2^32, so the product cannot overflow 64 bits.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > kMaxPixels) {
        return plugins::SpiNoMemory;
    }
    // A tiny file claiming a huge picture is broken before it costs an allocation.
    const std::size_t streamBytes = size - kHeaderSize - sizeof kEndMarker;
    if (pixels > std::uint64_t{streamBytes} * kMaxRun) {
        return plugins::SpiBrokenData;
    }
    const std::uint64_t stride = core::RowBytes(width, 24);
    const std::uint64_t imageSize = stride * height;  // at most 400 MB (width 1), fits 32 bits

    HLOCAL info = testspi::NewBlock(sizeof(BITMAPINFOHEADER));
    HLOCAL bits = testspi::NewBlock(static_cast<std::size_t>(imageSize));
    if (info == nullptr || bits == nullptr) {
        return Release(info, bits, plugins::SpiNoMemory);
    }
    auto* header = static_cast<BITMAPINFOHEADER*>(LocalLock(info));
    if (header == nullptr) {
        return Release(info, bits, plugins::SpiMemoryError);
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = static_cast<LONG>(width);
    header->biHeight = static_cast<LONG>(height);
    header->biPlanes = 1;
    header->biBitCount = 24;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    LocalUnlock(info);

    auto* out = static_cast<std::uint8_t*>(LocalLock(bits));
    if (out == nullptr) {
        return Release(info, bits, plugins::SpiMemoryError);
    }

    Rgba index[64] = {};
    // The index starts all zero, alpha included, unlike the starting pixel.
    for (Rgba& entry : index) entry.a = 0;
    Rgba px;
    std::uint32_t run = 0;
    std::size_t pos = kHeaderSize;
    int result = plugins::SpiSuccess;
    const bool blend = channels == 4;

    for (std::uint32_t y = 0; y < height && result == plugins::SpiSuccess; ++y) {
        if (y % kBandRows == 0 && progress != nullptr &&
            progress(static_cast<int>(y), static_cast<int>(height), lData) != 0) {
            result = plugins::SpiAborted;
            break;
        }
        std::uint8_t* row = out + static_cast<std::size_t>(stride) * (height - 1 - y);
        for (std::uint32_t x = 0; x < width; ++x) {
            if (run > 0) {
                --run;
            } else {
                if (pos >= size) {
                    result = plugins::SpiBrokenData;
                    break;
                }
                const std::uint8_t op = data[pos++];
                if (op == OpRgb || op == OpRgba) {
                    const std::size_t need = op == OpRgb ? 3 : 4;
                    if (size - pos < need) {
                        result = plugins::SpiBrokenData;
                        break;
                    }
                    px.r = data[pos];
                    px.g = data[pos + 1];
                    px.b = data[pos + 2];
                    if (op == OpRgba) px.a = data[pos + 3];
                    pos += need;
                } else {
                    switch (op & 0xC0) {
                        case OpIndex:
                            px = index[op & 0x3F];
                            break;
                        case OpDiff:
                            px.r = static_cast<std::uint8_t>(px.r + ((op >> 4) & 3) - 2);
                            px.g = static_cast<std::uint8_t>(px.g + ((op >> 2) & 3) - 2);
                            px.b = static_cast<std::uint8_t>(px.b + (op & 3) - 2);
                            break;
                        case OpLuma: {
                            if (pos >= size) {
                                result = plugins::SpiBrokenData;
                                break;
                            }
                            const std::uint8_t second = data[pos++];
                            const int dg = (op & 0x3F) - 32;
                            px.r = static_cast<std::uint8_t>(px.r + dg - 8 + ((second >> 4) & 0x0F));
                            px.g = static_cast<std::uint8_t>(px.g + dg);
                            px.b = static_cast<std::uint8_t>(px.b + dg - 8 + (second & 0x0F));
                            break;
                        }
                        default:  // OpRun: this pixel and (op & 0x3F) more
                            run = op & 0x3F;
                            break;
                    }
                    if (result != plugins::SpiSuccess) break;
                }
                index[HashOf(px)] = px;
            }
            std::uint8_t* p = row + std::size_t{x} * 3;
            p[0] = blend ? OverWhite(px.b, px.a) : px.b;
            p[1] = blend ? OverWhite(px.g, px.a) : px.g;
            p[2] = blend ? OverWhite(px.r, px.a) : px.r;
        }
    }
    // A run past the last pixel, or no end marker right after the last op, is a damaged file.
    if (result == plugins::SpiSuccess &&
        (run != 0 || size - pos < sizeof kEndMarker || std::memcmp(data + pos, kEndMarker, sizeof kEndMarker) != 0)) {
        result = plugins::SpiBrokenData;
    }
    if (result == plugins::SpiSuccess && progress != nullptr &&
        progress(static_cast<int>(height), static_cast<int>(height), lData) != 0) {
        result = plugins::SpiAborted;
    }
    LocalUnlock(bits);
    if (result != plugins::SpiSuccess) {
        return Release(info, bits, result);
    }
    infoOut = info;
    bitsOut = bits;
    return plugins::SpiSuccess;
}

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "QOI test decoder", "*.qoi", "QOI"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    // A value this small is a file handle, not the address of the file's first bytes.
    if (dw < 0x10000) {
        return 0;
    }
    return std::memcmp(reinterpret_cast<const void*>(dw), kMagic, sizeof kMagic) == 0 ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    if (pHBInfo == nullptr || pHBm == nullptr) {
        return plugins::SpiInternalError;
    }
    *pHBInfo = nullptr;
    *pHBm = nullptr;
    if ((flag & 7) == 0) {
        return plugins::SpiNotImplemented;
    }
    if ((flag & 7) != 1 || buf == nullptr || len < 0) {
        return plugins::SpiInternalError;
    }
    HLOCAL info = nullptr;
    HLOCAL bits = nullptr;
    const int result = Decode(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(len), info, bits,
                              progress, lData);
    if (result == plugins::SpiSuccess) {
        *pHBInfo = info;
        *pHBm = bits;
    }
    return result;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&IsSupported), plugins::IsSupportedProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
