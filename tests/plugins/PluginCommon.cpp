/*
 * Shared body of the decoding plug-ins: it answers information requests, recognises TPF data and
 * turns it into a pair of movable memory blocks, a bitmap header with its colour table and the
 * pixels. GetPicture runs ReadInput to get a view of the input, then Decode to fill the blocks,
 * and gives them to the host only on success. GetPictureInfo stops after ReadInput and copies the
 * dimensions. Failures come back as plug-in result codes. No state is kept between calls.
 */
#include "PluginCommon.h"

#include <algorithm>
#include <cstring>

namespace testspi {
namespace {

// Larger pictures are refused as "no memory": the tests only need small ones.
constexpr std::uint64_t kMaxBlock = 256u << 20;

// Rows between two progress reports in Bands mode: a picture of 40 rows reports 0, 16 and 32 of
// 40, then 40 of 40 at the end.
constexpr int kBandRows = 16;

}  // namespace

int WriteInfo(const char* text, char* buf, int buflen) {
    // Must come before the subtraction below, where a buflen of 0 would wrap round to a huge
    // length.
    if (buf == nullptr || buflen <= 0) {
        return 0;
    }
    // One byte is kept for the terminator, so longer text is cut: "00IN" with a buflen of 4
    // becomes "00I" and returns 3.
    const std::size_t length = std::min(std::strlen(text), static_cast<std::size_t>(buflen) - 1);
    std::memcpy(buf, text, length);
    buf[length] = '\0';
    return static_cast<int>(length);
}

// infono is the index into texts. Past the end, or at a null entry, the answer is 0 and buf is
// left untouched; entries after a null one can still be asked for.
int AnswerInfo(std::initializer_list<const char*> texts, int infono, char* buf, int buflen) {
    if (infono < 0 || static_cast<std::size_t>(infono) >= texts.size()) {
        return 0;
    }
    const char* text = texts.begin()[infono];
    return text == nullptr ? 0 : WriteInfo(text, buf, buflen);
}

bool IsTinyAt(std::uintptr_t dw) {
    // The host hands the address of at least 2 KiB; a value this small cannot be one.
    if (dw < 0x10000) {
        return false;
    }
    // The length passed is that of the signature, so the check claims no more of the host's buffer
    // than that.
    return tpf::HasSignature(reinterpret_cast<const void*>(dw), sizeof tpf::kMagic);
}

// Fills view only on success. storage belongs to the caller, so that bytes read from a file
// outlive this call.
int ReadInput(const char* buf, std::intptr_t len, unsigned int flag, std::vector<std::uint8_t>& storage,
              tpf::TinyView& view) {
    if (buf == nullptr) {
        return plugins::SpiInternalError;
    }
    const void* data = buf;
    std::size_t size = 0;
    // The low three bits choose the kind of input, and higher bits are ignored. With 1, buf is the
    // data and len its size; with 0, buf is a file name and len the offset where the picture
    // starts.
    switch (flag & 7) {
        case 1:
            if (len < 0) {
                return plugins::SpiInternalError;
            }
            size = static_cast<std::size_t>(len);
            break;
        case 0: {
            HANDLE file = CreateFileA(buf, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                return plugins::SpiFileReadError;
            }
            LARGE_INTEGER fileSize{};
            LARGE_INTEGER offset{};
            offset.QuadPart = len;
            // The order matters: the size must be known before it is compared, and len must lie
            // within the file before it is subtracted. A file of 1000 bytes with len 128 leaves
            // 872 to read. The upper limit also keeps the size within the DWORD that ReadFile
            // takes.
            bool ok = GetFileSizeEx(file, &fileSize) && len >= 0 && fileSize.QuadPart >= len &&
                      fileSize.QuadPart - len <= static_cast<LONGLONG>(kMaxBlock) &&
                      SetFilePointerEx(file, offset, nullptr, FILE_BEGIN);
            if (ok) {
                storage.assign(static_cast<std::size_t>(fileSize.QuadPart - len), 0);
                DWORD read = 0;
                // With len at the very end of the file there is nothing to read, and the signature
                // check below gets a size of 0. Otherwise a short read counts as a failure.
                ok = storage.empty() ||
                     (ReadFile(file, storage.data(), static_cast<DWORD>(storage.size()), &read, nullptr) &&
                      read == storage.size());
            }
            CloseHandle(file);
            if (!ok) {
                return plugins::SpiFileReadError;
            }
            data = storage.data();
            size = storage.size();
            break;
        }
        default:
            return plugins::SpiInternalError;
    }
    // Checked apart from the parsing, so that foreign data is reported as an unknown format and
    // TPF data that cannot be parsed as broken.
    if (!tpf::HasSignature(data, size)) {
        return plugins::SpiUnknownFormat;
    }
    const std::optional<tpf::TinyView> read = tpf::ReadTinyPicture(data, size);
    if (!read) {
        return plugins::SpiBrokenData;
    }
    view = *read;
    return plugins::SpiSuccess;
}

HLOCAL NewBlock(std::size_t size, const void* data, std::size_t dataSize) {
    // LHND gives movable, zeroed memory: the result is a handle to be locked before use, and bytes
    // not covered by data stay 0.
    HLOCAL block = LocalAlloc(LHND, size);
    if (block == nullptr) {
        return nullptr;
    }
    if (data != nullptr && dataSize != 0) {
        void* p = LocalLock(block);
        std::memcpy(p, data, std::min(size, dataSize));
        LocalUnlock(block);
    }
    return block;
}

// On success the caller owns both blocks; on any other result both handles are null and nothing is
// left to free.
int Decode(const tpf::TinyView& view, const DecodeOptions& options, HLOCAL& info, HLOCAL& bits,
           plugins::ProgressCallback progress, std::intptr_t lData) {
    info = nullptr;
    bits = nullptr;
    const unsigned bitCount = static_cast<unsigned>(view.bits);
    const std::uint64_t stride = core::RowBytes(static_cast<std::uint64_t>(view.width), bitCount);
    const std::uint64_t imageSize = stride * static_cast<std::uint64_t>(view.height);
    // Tested in 64 bits before the casts to size_t and DWORD below, which therefore lose nothing.
    if (imageSize > kMaxBlock) {
        return plugins::SpiNoMemory;
    }
    const std::size_t colours = view.bits == 8 ? tpf::kPaletteEntries : 0;
    const std::size_t infoSize = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);

    // Zeroed memory matters here: header fields not set below, and any bytes between the end of a
    // row and the next, remain 0.
    info = LocalAlloc(LHND, infoSize);
    bits = LocalAlloc(LHND, static_cast<std::size_t>(imageSize));
    if (info == nullptr || bits == nullptr) {
        if (info != nullptr) LocalFree(info);
        if (bits != nullptr) LocalFree(bits);
        info = bits = nullptr;
        return plugins::SpiNoMemory;
    }

    auto* header = static_cast<BITMAPINFOHEADER*>(LocalLock(info));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = view.width;
    // A negative height marks a bitmap whose first row is the top one; it has to agree with the
    // choice of outRow below.
    header->biHeight = options.topDown ? -view.height : view.height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bitCount);
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    header->biClrUsed = static_cast<DWORD>(colours);
    auto* table = reinterpret_cast<RGBQUAD*>(header + 1);
    for (std::size_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = view.palette + i * 4;
        // For 8-bit pictures green is done here: every palette entry becomes green and the pixel
        // indices stay as they are.
        table[i].rgbBlue = options.green ? 0 : entry[0];
        table[i].rgbGreen = options.green ? 255 : entry[1];
        table[i].rgbRed = options.green ? 0 : entry[2];
        table[i].rgbReserved = 0;
    }
    LocalUnlock(info);

    auto* out = static_cast<std::uint8_t*>(LocalLock(bits));
    const std::size_t rowBytes = view.RowBytes();
    const int pixelBytes = view.bits / 8;
    // True means the callback asked to stop. Without a callback decoding runs to its end.
    auto report = [&](int num, int denom) { return progress != nullptr && progress(num, denom, lData) != 0; };
    bool aborted = false;
    int quarter = 0;
    for (int y = 0; y < view.height && !aborted; ++y) {
        if (options.progress == Progress::Bands && y % kBandRows == 0) {
            aborted = report(y, view.height);
        } else if (options.progress == Progress::Quarters) {
            // A loop, because one row can reach several quarters: with 2 rows, y = 0 reports 0 and
            // 1, and y = 1 reports 2 and 3. The 64-bit product cannot overflow for tall pictures.
            while (!aborted && quarter < 4 && y >= static_cast<std::int64_t>(quarter) * view.height / 4) {
                aborted = report(quarter++, 4);
            }
        }
        if (aborted) {
            break;
        }
        const int outRow = options.topDown ? y : view.height - 1 - y;
        std::uint8_t* row = out + static_cast<std::size_t>(stride) * static_cast<std::size_t>(outRow);
        // rowBytes is the length copied from the view, stride the distance between rows in the
        // block.
        std::memcpy(row, view.Row(y), rowBytes);
        if (options.green && view.bits != 8) {
            for (std::size_t i = 0; i < rowBytes; i += static_cast<std::size_t>(pixelBytes)) {
                row[i] = 0;
                row[i + 1] = 255;
                row[i + 2] = 0;
                if (pixelBytes == 4) {
                    row[i + 3] = 0;
                }
            }
        }
    }
    if (!aborted) {
        // With one row or more the loop above has already reported 0 to 3, so this has work only
        // for a height of 0.
        while (!aborted && options.progress == Progress::Quarters && quarter < 4) {
            aborted = report(quarter++, 4);
        }
        if (!aborted) {
            // The final report counts too: a stop requested here still discards the finished
            // picture.
            aborted = options.progress == Progress::Quarters ? report(4, 4) : report(view.height, view.height);
        }
    }
    LocalUnlock(bits);
    if (aborted) {
        LocalFree(info);
        LocalFree(bits);
        info = bits = nullptr;
        return plugins::SpiAborted;
    }
    return plugins::SpiSuccess;
}

// Clears both handles before anything else can fail, so the host never sees stale values after an
// error.
int GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo, HANDLE* pHBm,
               plugins::ProgressCallback progress, std::intptr_t lData, const DecodeOptions& options) {
    if (pHBInfo == nullptr || pHBm == nullptr) {
        return plugins::SpiInternalError;
    }
    *pHBInfo = nullptr;
    *pHBm = nullptr;
    try {
        std::vector<std::uint8_t> storage;
        tpf::TinyView view;
        const int read = ReadInput(buf, len, flag, storage, view);
        if (read != plugins::SpiSuccess) {
            return read;
        }
        HLOCAL info = nullptr;
        HLOCAL bits = nullptr;
        const int result = Decode(view, options, info, bits, progress, lData);
        if (result == plugins::SpiSuccess) {
            *pHBInfo = info;
            *pHBm = bits;
        }
        return result;
    } catch (...) {
        // Exceptions end here, such as a failed allocation of storage, and do not cross into the
        // host.
        return plugins::SpiNoMemory;
    }
}

// Reads and checks the input just as GetPicture does, but allocates no blocks. On failure lpInfo
// is left unchanged.
int GetPictureInfo(const char* buf, std::intptr_t len, unsigned int flag, plugins::PictureInfo* lpInfo) {
    if (lpInfo == nullptr) {
        return plugins::SpiInternalError;
    }
    try {
        std::vector<std::uint8_t> storage;
        tpf::TinyView view;
        const int read = ReadInput(buf, len, flag, storage, view);
        if (read != plugins::SpiSuccess) {
            return read;
        }
        lpInfo->left = 0;
        lpInfo->top = 0;
        lpInfo->width = view.width;
        lpInfo->height = view.height;
        lpInfo->x_density = 0;
        lpInfo->y_density = 0;
        lpInfo->colorDepth = static_cast<std::int16_t>(view.bits);
        // No extra block is handed over, so the host has nothing to free.
        lpInfo->hInfo = nullptr;
        return plugins::SpiSuccess;
    } catch (...) {
        return plugins::SpiNoMemory;
    }
}

}  // namespace testspi
