#include <gtest/gtest.h>

#include <functional>

#include "Encoders.h"
#include "MemoryPicture.h"
#include "jpeg/JpegDecoder.h"
#include "png/PngDecoder.h"

using namespace spitest;
using spi::Result;

namespace {

using DecodeFunction = Result (*)(const std::uint8_t*, std::size_t, spi::PictureSink&);

struct Case {
    const char* Name;
    Bytes File;
    DecodeFunction Decode;
    int Total;  // the last report's total: rows, over every pass for interlaced pictures
};

std::vector<Case> Cases() {
    const int height = 300;
    JpegPicture jpeg;
    jpeg.Width = 20, jpeg.Height = height, jpeg.Samples.assign(20u * height * 3, 90);
    JpegPicture progressive = jpeg;
    progressive.Progressive = true;
    JpegPicture turned = jpeg;
    turned.App1.push_back(ExifWithOrientation(8, true));
    return {
        {"PNG", WritePng(PatternPng(20, height, PNG_COLOR_TYPE_RGB, 8)), spi::DecodePng, height},
        {"PNG interlaced", WritePng(PatternPng(20, height, PNG_COLOR_TYPE_PALETTE, 4, true)), spi::DecodePng, 7 * height},
        {"JPEG", WriteJpeg(jpeg), spi::DecodeJpeg, height},
        {"JPEG progressive", WriteJpeg(progressive), spi::DecodeJpeg, height},
        {"JPEG turned a quarter", WriteJpeg(turned), spi::DecodeJpeg, height},
    };
}

}  // namespace

TEST(DecoderProgress, ReportedBeforeEachBandOfRowsAndAtTheEnd) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        ASSERT_EQ(c.Decode(c.File.data(), c.File.size(), m), Result::Ok);
        ASSERT_GE(m.Reports.size(), 3u);
        EXPECT_EQ(m.Reports.front(), std::make_pair(0, c.Total));
        EXPECT_EQ(m.Reports.back(), std::make_pair(c.Total, c.Total));
        for (std::size_t i = 1; i < m.Reports.size(); ++i) {
            EXPECT_EQ(m.Reports[i].second, c.Total);
            EXPECT_GT(m.Reports[i].first, m.Reports[i - 1].first);
            EXPECT_LE(m.Reports[i].first - m.Reports[i - 1].first, int(spi::BandRows));
        }
    }
}

TEST(DecoderProgress, AStopAskedForEndsTheDecodingAtOnce) {
    for (const Case& c : Cases())
        for (const int stopAt : {0, 1}) {
            SCOPED_TRACE(std::string(c.Name) + " at report " + std::to_string(stopAt));
            MemoryPicture m(0xCD, stopAt);
            EXPECT_EQ(c.Decode(c.File.data(), c.File.size(), m), Result::Aborted);
            EXPECT_EQ(m.Reports.size(), std::size_t(stopAt) + 1);  // nothing after the answer
        }
}
