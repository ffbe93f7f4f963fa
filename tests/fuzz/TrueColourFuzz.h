#pragma once
// The checks of the fuzz targets of the 24-bit decoders (WebP, AVIF, HEIF): any input gets the
// header's answer (when the header refuses it) or is decoded into the size the header promised,
// every byte of the rows written (two decodes into memory starting 0x00 and 0xFF give the same
// bytes), the padding zero and progress rising to (height, height): by at most a band where the
// decoder reports by bands of rows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderChecks.h"
#include "common/Picture.h"

namespace fuzzcheck {

// Larger pictures are refused as a host without the memory would: the fuzzer stays quick.
constexpr std::uint64_t TrueColourMaxBytes = 8u << 20;

class TrueColourSink final : public spi::PictureSink {
public:
    TrueColourSink(std::uint8_t start, bool byBands) : start_(start), byBands_(byBands) {}

    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        Check(RowsAsked++ == 0);
        Format = format;
        Check(format.BitCount == 24 && format.Colours == 0);
        Check(spi::CheckSize(format.Width, format.Height, 24) == spi::Result::Ok);
        if (format.Bytes() > TrueColourMaxBytes) {
            Refused = true;
            return nullptr;
        }
        Bits.assign(static_cast<std::size_t>(format.Bytes()), start_);
        return Bits.data();
    }
    bool Progress(int done, int total) noexcept override {
        Check(!Refused && total > 0 && done >= 0 && done <= total);
        const bool band = !byBands_ || Reports.empty() || done - Reports.back() <= static_cast<int>(spi::BandRows);
        Check(Reports.empty() || (done > Reports.back() && band) || done == total);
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
    bool byBands_;
};

using ReadFormat = spi::Result (*)(const std::uint8_t*, std::size_t, spi::PictureFormat&);
using Decode = spi::Result (*)(const std::uint8_t*, std::size_t, spi::PictureSink&);

// totalIsHeight: the progress counts the shown picture's rows (else the stored ones, which a
// quarter turn makes its width).
inline void CheckTrueColourDecoder(ReadFormat read, Decode decode, const std::uint8_t* data, std::size_t size,
                                   bool byBands, bool totalIsHeight = true) {
    spi::PictureFormat header;
    const spi::Result readResult = read(data, size, header);
    TrueColourSink a(0x00, byBands);
    const spi::Result decoded = decode(data, size, a);
    if (readResult != spi::Result::Ok) {
        Check(decoded == readResult && a.RowsAsked == 0 && a.Reports.empty());
        return;
    }
    Check(header.BitCount == 24 && header.Colours == 0 && header.XDpi == 0 && header.YDpi == 0);
    const int total = a.Total;
    Check(!totalIsHeight || total == 0 || total == static_cast<int>(header.Height));
    Check(a.RowsAsked == 0 || (a.Format.Width == header.Width && a.Format.Height == header.Height));
    if (decoded != spi::Result::Ok) {
        Check(decoded == spi::Result::BrokenData || decoded == spi::Result::NoMemory);
        Check(!a.Refused || decoded == spi::Result::NoMemory);
        return;
    }
    Check(a.RowsAsked == 1 && !a.Refused);
    Check(!a.Reports.empty() && a.Reports.front() == 0 && a.Reports.back() == total && total > 0);
    Check(PaddingIsZero(a.Format, a.Bits));
    TrueColourSink b(0xFF, byBands);
    Check(decode(data, size, b) == spi::Result::Ok);
    Check(a.Bits == b.Bits && a.Reports == b.Reports);
}

}  // namespace fuzzcheck
