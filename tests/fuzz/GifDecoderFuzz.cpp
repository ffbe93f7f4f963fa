// libFuzzer target for the GIF plug-in's decoder: any input is refused before the rows are asked
// for, with the same answer as the header alone gives, or decoded into the format the header
// promised, every byte of the rows written (two decodes into memory starting 0x00 and 0xFF give
// the same bytes), progress rising to (height, height). Our LZW decoder also reads the first
// frame's rows beside giflib's own: every row both read whole is the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "DecoderChecks.h"
#include "common/Picture.h"
#include "gif/GifDataBlocks.h"
#include "gif/GifDecoder.h"
#include "gif/GifLzw.h"

namespace {

using spi::Result;

using fuzzcheck::Check;

// Larger pictures are refused as a host without the memory would: the fuzzer stays quick.
constexpr std::uint64_t MaxBytes = 4u << 20;

class Sink final : public spi::PictureSink {
public:
    explicit Sink(std::uint8_t start) : start_(start) {}

    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        Check(RowsAsked == 0 && Reports.empty());
        ++RowsAsked;
        Format = format;
        Check(spi::CheckSize(format.Width, format.Height, format.BitCount) == Result::Ok);
        Check((format.BitCount == 8 && format.Colours == 256) || (format.BitCount == 24 && format.Colours == 0));
        if (format.Bytes() > MaxBytes) {
            Refused = true;
            return nullptr;
        }
        Bits.assign(static_cast<std::size_t>(format.Bytes()), start_);
        return Bits.data();
    }
    bool Progress(int done, int total) noexcept override {
        Check(RowsAsked == 1 && !Refused);
        Check(total == static_cast<int>(Format.Height) && done >= 0 && done <= total);
        Check(Reports.empty() || done > Reports.back());
        Check(Reports.empty() || done - Reports.back() <= static_cast<int>(spi::BandRows) || done == total);
        Reports.push_back(done);
        return true;
    }

    spi::PictureFormat Format;
    std::vector<std::uint8_t> Bits;
    std::vector<int> Reports;
    int RowsAsked = 0;
    bool Refused = false;

private:
    std::uint8_t start_;
};

bool SameFormat(const spi::PictureFormat& a, const spi::PictureFormat& b) {
    if (a.Width != b.Width || a.Height != b.Height || a.BitCount != b.BitCount || a.Colours != b.Colours ||
        a.XDpi != b.XDpi || a.YDpi != b.YDpi)
        return false;
    for (int i = 0; i < 256; ++i)
        if (!(a.Palette[i] == b.Palette[i])) return false;
    return true;
}


struct Memory {
    const std::uint8_t* Data;
    std::size_t Size, At = 0;
};

int ReadMemory(GifFileType* gif, GifByteType* out, int length) {
    auto& m = *static_cast<Memory*>(gif->UserData);
    const std::size_t n = std::min(static_cast<std::size_t>(length), m.Size - m.At);
    std::memcpy(out, m.Data + m.At, n);
    m.At += n;
    return static_cast<int>(n);
}

// Opens the data as far as the first frame's descriptor; null when giflib can't.
GifFileType* FirstFrame(Memory& m) {
    int error = 0;
    GifFileType* gif = DGifOpen(&m, ReadMemory, &error);
    if (!gif) return nullptr;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR || (type != EXTENSION_RECORD_TYPE && type != IMAGE_DESC_RECORD_TYPE))
            break;
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR || gif->Image.Width <= 0 || gif->Image.Height <= 0) break;
            return gif;
        }
        int code;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) block = nullptr;
    }
    DGifCloseFile(gif, nullptr);
    return nullptr;
}

// The first frame's rows through giflib's line decoder and through ours, each from its own
// reading of the data, compared as long as both read whole rows. Ours may stop where giflib goes
// on only at a code the table does not hold (giflib makes up a string for it).
void CompareWithGiflib(const std::uint8_t* data, std::size_t size) {
    Memory theirs{data, size}, ours{data, size};
    GifFileType* a = FirstFrame(theirs);
    GifFileType* b = a ? FirstFrame(ours) : nullptr;
    if (b) {
        const int width = a->Image.Width;
        const int rows = std::min(a->Image.Height, (1 << 20) / width + 1);  // a few MB of work at most
        spi::GifDataBlocks blocks{b};  // fed as the plug-in feeds its decoder
        int codeSize = 0;
        if (DGifGetCode(b, &codeSize, &blocks.First) != GIF_ERROR) {
            blocks.Ended = !blocks.First;
            auto lzw = std::make_unique<spi::GifLzw>(codeSize, spi::GifDataBlocks::Next, &blocks);
            std::vector<std::uint8_t> line(static_cast<std::size_t>(width)), mine(line.size());
            for (int y = 0; y < rows; ++y) {
                if (DGifGetLine(a, line.data(), width) == GIF_ERROR) break;
                const bool read = lzw->Row(mine.data(), static_cast<std::uint32_t>(width));
                Check(read || lzw->Stopped() == spi::GifLzw::Stop::UndefinedCode);
                if (!read) break;
                Check(line == mine);
            }
        }
    }
    if (a) DGifCloseFile(a, nullptr);
    if (b) DGifCloseFile(b, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CompareWithGiflib(data, size);
    spi::PictureFormat header;
    const Result read = spi::ReadGifFormat(data, size, header);
    Sink a(0x00);
    const Result decoded = spi::DecodeGif(data, size, a);
    if (read != Result::Ok) {
        Check(decoded == read && a.RowsAsked == 0);
        return 0;
    }
    Check(a.RowsAsked == 1 && SameFormat(a.Format, header) && header.XDpi == 0 && header.YDpi == 0);
    if (a.Refused) {
        Check(decoded == Result::NoMemory);
        return 0;
    }
    if (decoded != Result::Ok) {
        Check(decoded == Result::BrokenData);
        return 0;
    }
    Check(!a.Reports.empty() && a.Reports.front() == 0 && a.Reports.back() == static_cast<int>(header.Height));
    Check(fuzzcheck::PaddingIsZero(a.Format, a.Bits));
    Sink b(0xFF);
    Check(spi::DecodeGif(data, size, b) == Result::Ok && a.Bits == b.Bits);
    return 0;
}
