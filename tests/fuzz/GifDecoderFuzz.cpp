// libFuzzer target for the GIF plug-in's decoder: any input is refused before the rows are asked
// for, with the same answer as the header alone gives, or decoded into the format the header
// promised, every byte of the rows written (two decodes into memory starting 0x00 and 0xFF give
// the same bytes), progress rising to (height, height).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Picture.h"
#include "gif/GifDecoder.h"

namespace {

using spi::Result;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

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

bool PaddingIsZero(const Sink& s) {
    const std::uint64_t used = (std::uint64_t{s.Format.Width} * s.Format.BitCount + 7) / 8;
    for (std::uint64_t y = 0; y < s.Format.Height; ++y)
        for (std::uint64_t i = used; i < s.Format.Stride(); ++i)
            if (s.Bits[static_cast<std::size_t>(y * s.Format.Stride() + i)] != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    Check(PaddingIsZero(a));
    Sink b(0xFF);
    Check(spi::DecodeGif(data, size, b) == Result::Ok && a.Bits == b.Bits);
    return 0;
}
