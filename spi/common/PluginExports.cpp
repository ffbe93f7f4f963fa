// The picture-import interface ("00IN") over ThisPlugin()'s decoder: input from memory or from a
// file, results in two moveable memory blocks that the host frees, progress per band of rows.
#include "common/PluginExports.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/SusieApi.h"

// Undecorated exports (the 32-bit link drops the @N of __stdcall with --kill-at).
#define SPI_EXPORT extern "C" __declspec(dllexport)

using plugins::ProgressCallback;

namespace spi {

namespace {

// Plug-ins may read this much at the address IsSupported is given.
constexpr std::size_t HeadBytes = 2048;
// No data address lies in the first 64 KiB of a Windows process; such a value is a file handle
// or nothing.
constexpr std::uintptr_t LowestAddress = 0x10000;

// The picture's bytes: the caller's memory, or the file read from its offset.
struct Input {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::vector<std::uint8_t> Storage;
};

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};

int ReadFileFrom(const char* name, std::intptr_t offset, Input& input) {
    if (!name || offset < 0) return plugins::SpiFileReadError;
    FileHandle file(CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (file.Get() == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.Get(), &size)) return plugins::SpiFileReadError;
    if (offset > size.QuadPart) return plugins::SpiFileReadError;
    const std::uint64_t rest = static_cast<std::uint64_t>(size.QuadPart - offset);
    if (rest > MaxPixelBytes) return plugins::SpiNoMemory;  // no picture we could hold packs into more
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN)) return plugins::SpiFileReadError;
    input.Storage.resize(static_cast<std::size_t>(rest));
    std::size_t done = 0;
    while (done < input.Storage.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.Storage.size() - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(file.Get(), input.Storage.data() + done, chunk, &read, nullptr) || read == 0)
            return plugins::SpiFileReadError;
        done += read;
    }
    input.Data = input.Storage.data();
    input.Size = input.Storage.size();
    return plugins::SpiSuccess;
}

// flag & 7: 0 buf is a file name and len the offset of the picture in it, 1 buf is the picture in
// memory and len its size.
int ReadInput(const char* buf, std::intptr_t len, unsigned int flag, Input& input) {
    switch (flag & 7) {
    case 0: return ReadFileFrom(buf, len, input);
    case 1:
        input.Data = reinterpret_cast<const std::uint8_t*>(buf);
        input.Size = buf && len > 0 ? static_cast<std::size_t>(len) : 0;
        return plugins::SpiSuccess;
    default: return plugins::SpiNotImplemented;
    }
}

// The rows' block: moveable memory, locked while the decoder writes, freed unless handed over.
class BlockSink final : public PictureSink {
public:
    BlockSink(ProgressCallback callback, std::intptr_t data) : callback_(callback), data_(data) {}
    ~BlockSink() override {
        if (!block_) return;
        if (rows_) LocalUnlock(block_);
        LocalFree(block_);
    }
    BlockSink(const BlockSink&) = delete;
    BlockSink& operator=(const BlockSink&) = delete;

    std::uint8_t* Rows(const PictureFormat& format) noexcept override {
        if (block_ || format.Bytes() > SIZE_MAX) return nullptr;
        format_ = format;
        block_ = LocalAlloc(LMEM_MOVEABLE, static_cast<SIZE_T>(format.Bytes()));
        if (block_) rows_ = static_cast<std::uint8_t*>(LocalLock(block_));
        return rows_;
    }
    bool Progress(int done, int total) noexcept override { return !callback_ || callback_(done, total, data_) == 0; }
    const PictureFormat& Format() const { return format_; }
    // The unlocked block, now the caller's.
    HLOCAL Release() {
        if (rows_) LocalUnlock(block_);
        rows_ = nullptr;
        return std::exchange(block_, nullptr);
    }

private:
    ProgressCallback callback_;
    std::intptr_t data_;
    HLOCAL block_ = nullptr;
    std::uint8_t* rows_ = nullptr;
    PictureFormat format_;
};

// BITMAPINFOHEADER and the colour table in one moveable block.
HLOCAL InfoBlock(const PictureFormat& format) {
    const std::size_t size = sizeof(BITMAPINFOHEADER) + std::size_t{format.Colours} * sizeof(RGBQUAD);
    HLOCAL block = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, size);
    if (!block) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(LocalLock(block));
    if (!bytes) {
        LocalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = static_cast<LONG>(format.Width);
    header.biHeight = static_cast<LONG>(format.Height);  // positive: rows bottom-up
    header.biPlanes = 1;
    header.biBitCount = format.BitCount;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(format.Bytes());
    header.biXPelsPerMeter = static_cast<LONG>(format.XDpi * 10000 / 254);
    header.biYPelsPerMeter = static_cast<LONG>(format.YDpi * 10000 / 254);
    header.biClrUsed = format.Colours;
    std::memcpy(bytes, &header, sizeof header);
    for (unsigned i = 0; i < format.Colours; ++i) {
        const PaletteEntry& e = format.Palette[i];
        const RGBQUAD quad{e.Blue, e.Green, e.Red, 0};
        std::memcpy(bytes + sizeof header + i * sizeof quad, &quad, sizeof quad);
    }
    LocalUnlock(block);
    return block;
}

int Code(Result result) { return static_cast<int>(result); }

int PluginInfo(int infono, char* buf, int buflen) {
    const Plugin& plugin = ThisPlugin();
    if (infono < 0 || infono >= plugin.TextCount || !buf || buflen <= 0) return 0;
    const std::size_t length = std::min<std::size_t>(std::strlen(plugin.Texts[infono]), buflen - 1);
    std::memcpy(buf, plugin.Texts[infono], length);
    buf[length] = '\0';
    return static_cast<int>(length);
}

int Supported(std::uintptr_t dw) {
    if (dw < LowestAddress) return 0;
    return ThisPlugin().Recognises(reinterpret_cast<const std::uint8_t*>(dw), HeadBytes) ? 1 : 0;
}

int PictureInformation(const char* buf, std::intptr_t len, unsigned int flag, plugins::PictureInfo* lpInfo) {
    if (!lpInfo) return plugins::SpiInternalError;
    Input input;
    if (const int read = ReadInput(buf, len, flag, input); read != plugins::SpiSuccess) return read;
    PictureFormat format;
    if (const Result result = ThisPlugin().ReadFormat(input.Data, input.Size, format); result != Result::Ok)
        return Code(result);
    *lpInfo = plugins::PictureInfo{};
    lpInfo->width = static_cast<std::int32_t>(format.Width);
    lpInfo->height = static_cast<std::int32_t>(format.Height);
    lpInfo->x_density = format.XDpi;
    lpInfo->y_density = format.YDpi;
    lpInfo->colorDepth = static_cast<std::int16_t>(format.BitCount);
    lpInfo->hInfo = nullptr;  // no text
    return plugins::SpiSuccess;
}

int Picture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo, HANDLE* pHBm,
            ProgressCallback progress, std::intptr_t lData) {
    if (!pHBInfo || !pHBm) return plugins::SpiInternalError;
    *pHBInfo = *pHBm = nullptr;
    Input input;
    if (const int read = ReadInput(buf, len, flag, input); read != plugins::SpiSuccess) return read;
    BlockSink sink(progress, lData);
    if (const Result result = ThisPlugin().Decode(input.Data, input.Size, sink); result != Result::Ok)
        return Code(result);
    HLOCAL info = InfoBlock(sink.Format());
    if (!info) return plugins::SpiNoMemory;
    *pHBInfo = info;
    *pHBm = sink.Release();
    return plugins::SpiSuccess;
}

// Nothing unwinds out of a plug-in: a C++ failure of ours becomes a result code.
template <class Call>
int Guarded(Call call) noexcept {
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return plugins::SpiNoMemory;
    } catch (...) {
        return plugins::SpiInternalError;
    }
}

}  // namespace

}  // namespace spi

SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return spi::Guarded([&] { return spi::PluginInfo(infono, buf, buflen); });
}

SPI_EXPORT int __stdcall IsSupported(const char*, std::uintptr_t dw) {
    return spi::Guarded([&] { return spi::Supported(dw); });
}

SPI_EXPORT int __stdcall GetPictureInfo(const char* buf, std::intptr_t len, unsigned int flag,
                                        plugins::PictureInfo* lpInfo) {
    return spi::Guarded([&] { return spi::PictureInformation(buf, len, flag, lpInfo); });
}

SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                    HANDLE* pHBm, ProgressCallback progressCallback, std::intptr_t lData) {
    return spi::Guarded([&] { return spi::Picture(buf, len, flag, pHBInfo, pHBm, progressCallback, lData); });
}

SPI_EXPORT int __stdcall GetPreview(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                    HANDLE* pHBm, ProgressCallback progressCallback, std::intptr_t lData) {
    return spi::Guarded([&] { return spi::Picture(buf, len, flag, pHBInfo, pHBm, progressCallback, lData); });
}

// The exports have exactly the types the host calls them through.
static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&IsSupported), plugins::IsSupportedProc>);
static_assert(std::is_same_v<decltype(&GetPictureInfo), plugins::GetPictureInfoProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
static_assert(std::is_same_v<decltype(&GetPreview), plugins::GetPreviewProc>);
