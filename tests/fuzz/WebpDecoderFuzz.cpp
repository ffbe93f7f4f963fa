// libFuzzer target for the WebP plug-in's decoder: any input gets the header's answer (when the
// header refuses it) or is decoded into the size the header promised, every byte of the rows
// written (two decodes into memory starting 0x00 and 0xFF give the same bytes), the padding zero
// and progress rising by at most a band to (height, height).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderChecks.h"
#include "common/Picture.h"
#include "webp/WebpDecoder.h"

namespace {

using spi::Result;

using fuzzcheck::Check;

// Larger pictures are refused as a host without the memory would: the fuzzer stays quick.
constexpr std::uint64_t MaxBytes = 8u << 20;

class Sink final : public spi::PictureSink {
public:
    explicit Sink(std::uint8_t start) : start_(start) {}

    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        Check(RowsAsked++ == 0);
        Format = format;
        Check(format.BitCount == 24 && format.Colours == 0);
        Check(spi::CheckSize(format.Width, format.Height, 24) == Result::Ok);
        if (format.Bytes() > MaxBytes) {
            Refused = true;
            return nullptr;
        }
        Bits.assign(static_cast<std::size_t>(format.Bytes()), start_);
        return Bits.data();
    }
    bool Progress(int done, int total) noexcept override {
        Check(!Refused && total > 0 && done >= 0 && done <= total);
        Check(Reports.empty() || (done > Reports.back() && done - Reports.back() <= static_cast<int>(spi::BandRows)) ||
              done == total);
        Check(Total == 0 || Total == total);
        Total = total;
        Reports.push_back(done);
        return true;
    }

    spi::PictureFormat Format;
    std::vector<std::uint8_t> Bits;
    std::vector<int> Reports;
    int Total = 0;
    int RowsAsked = 0;
    bool Refused = false;

private:
    std::uint8_t start_;
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    spi::PictureFormat header;
    const Result read = spi::ReadWebpFormat(data, size, header);
    Sink a(0x00);
    const Result decoded = spi::DecodeWebp(data, size, a);
    if (read != Result::Ok) {
        Check(decoded == read && a.RowsAsked == 0 && a.Reports.empty());
        return 0;
    }
    Check(header.BitCount == 24 && header.Colours == 0 && header.XDpi == 0 && header.YDpi == 0);
    Check(a.Total == 0 || a.Total == static_cast<int>(header.Height));
    Check(a.RowsAsked == 0 || (a.Format.Width == header.Width && a.Format.Height == header.Height));
    if (decoded != Result::Ok) {
        Check(decoded == Result::BrokenData || decoded == Result::NoMemory);
        Check(!a.Refused || decoded == Result::NoMemory);
        return 0;
    }
    Check(a.RowsAsked == 1 && !a.Refused);
    Check(!a.Reports.empty() && a.Reports.front() == 0 && a.Reports.back() == static_cast<int>(header.Height));
    Check(fuzzcheck::PaddingIsZero(a.Format, a.Bits));
    Sink b(0xFF);
    Check(spi::DecodeWebp(data, size, b) == Result::Ok);
    Check(a.Bits == b.Bits && a.Reports == b.Reports);
    return 0;
}
