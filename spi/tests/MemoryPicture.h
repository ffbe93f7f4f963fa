#pragma once
// A sink that keeps the decoded picture in memory, starts from a chosen byte so unwritten
// pixels show, records every progress report and can ask to stop.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/Picture.h"

namespace spitest {

class MemoryPicture final : public spi::PictureSink {
public:
    explicit MemoryPicture(std::uint8_t start = 0xCD, int stopAtReport = -1) : start_(start), stopAt_(stopAtReport) {}

    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        try {
            Format = format;
            Bits.assign(static_cast<std::size_t>(format.Bytes()), start_);
            return Bits.data();
        } catch (...) {
            return nullptr;
        }
    }
    bool Progress(int done, int total) noexcept override {
        try {
            Reports.emplace_back(done, total);
        } catch (...) {
        }
        return static_cast<int>(Reports.size()) != stopAt_ + 1;
    }

    // Row y of the picture, 0 the top.
    const std::uint8_t* Row(int y) const { return Bits.data() + (Format.Height - 1 - y) * Format.Stride(); }
    // B, G, R of a 24-bit picture as 0xRRGGBB.
    std::uint32_t Rgb(int x, int y) const {
        const std::uint8_t* p = Row(y) + 3 * x;
        return std::uint32_t(p[2]) << 16 | p[1] << 8 | p[0];
    }
    // The colour shown at (x, y) as 0xRRGGBB: through the palette for palette formats.
    std::uint32_t Shown(int x, int y) const {
        if (Format.BitCount == 24) return Rgb(x, y);
        const spi::PaletteEntry e = Format.Palette[Index(x, y)];
        return std::uint32_t(e.Red) << 16 | e.Green << 8 | e.Blue;
    }
    // The bytes after the last pixel of each row, up to the 4-byte boundary, are zero.
    bool PaddingIsZero() const {
        const std::size_t used = (std::size_t(Format.Width) * Format.BitCount + 7) / 8;
        for (std::uint32_t y = 0; y < Format.Height; ++y)
            for (std::size_t i = used; i < Format.Stride(); ++i)
                if (Row(static_cast<int>(y))[i] != 0) return false;
        return true;
    }
    // The palette index of a 1, 4 or 8-bit picture.
    unsigned Index(int x, int y) const {
        const unsigned bits = Format.BitCount;
        const unsigned byte = Row(y)[x * bits / 8];
        return byte >> (8 - bits - (x * bits % 8)) & ((1u << bits) - 1);
    }

    spi::PictureFormat Format;
    std::vector<std::uint8_t> Bits;
    std::vector<std::pair<int, int>> Reports;

private:
    std::uint8_t start_;
    int stopAt_;
};

// Flips bits in every third byte of each file from `first` on and decodes each damaged file
// twice, into pictures that start all 0x00 and all 0xFF: a decode that succeeds must give the
// same bytes both times (no pixel left unwritten), and some must succeed and some be refused.
template <class Decode>
void ExpectDamageNeverLeavesBytesUnwritten(const std::vector<std::vector<std::uint8_t>>& files, std::size_t first,
                                           Decode decode) {
    int decoded = 0, refused = 0;
    for (const auto& original : files)
        for (std::size_t at = first; at < original.size(); at += 3)
            for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                std::vector<std::uint8_t> file = original;
                file[at] ^= flip;
                MemoryPicture a(0x00), b(0xFF);
                const auto ra = decode(file, a);
                const auto rb = decode(file, b);
                ASSERT_EQ(ra, rb) << at;
                if (ra == spi::Result::Ok) {
                    ASSERT_EQ(a.Bits, b.Bits) << "byte " << at << " ^ " << int(flip);
                    ++decoded;
                } else {
                    ++refused;
                }
            }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace spitest
