/*
 * Decodes pictures of each format through one function type and checks the calls the decoders make
 * to the sink's Progress, not the pixels. Cases() pairs each encoded file with its decoder and the
 * total it should report. One test lets the decode finish and checks the whole sequence of
 * reports; the other has MemoryPicture answer false at a chosen report and checks that the decoder
 * returns Aborted without reporting again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Encoders.h"
#include "GifFiles.h"
#include "MemoryPicture.h"
#include "WebpFiles.h"
#include "gif/GifDecoder.h"
#include "jpeg/JpegDecoder.h"
#include "png/PngDecoder.h"
#include "webp/WebpDecoder.h"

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

// At 300 rows a picture is tall enough for several reports. The interlaced PNG counts all seven
// passes, 7 x 300 = 2100, while the interlaced GIF still counts 300. The turned JPEG counts the
// 300 rows stored in the file, though a quarter turn makes them columns. A frame smaller than its
// screen or canvas keeps the full height as its total.
std::vector<Case> Cases() {
    const int height = 300;
    JpegPicture jpeg;
    jpeg.Width = 20, jpeg.Height = height, jpeg.Samples.assign(20u * height * 3, 90);
    JpegPicture progressive = jpeg;
    progressive.Progressive = true;
    JpegPicture turned = jpeg;
    turned.App1.push_back(ExifWithOrientation(8, true));
    GifPicture gif;
    gif.Width = 20, gif.Height = height, gif.GlobalMap = GifMap(2);
    GifFrame frame;
    frame.Width = 20, frame.Height = height, frame.Pixels.assign(20u * height, 1);
    gif.Frames.push_back(frame);
    GifPicture interlacedGif = gif;
    interlacedGif.Frames[0].Interlaced = true;
    GifPicture smallerGif = gif;  // progress in rows of the screen, over the frame's rows
    smallerGif.Frames[0].Top = 100, smallerGif.Frames[0].Height = 50, smallerGif.Frames[0].Pixels.resize(20u * 50);
    return {
        {"PNG", WritePng(PatternPng(20, height, PNG_COLOR_TYPE_RGB, 8)), spi::DecodePng, height},
        {"PNG interlaced", WritePng(PatternPng(20, height, PNG_COLOR_TYPE_PALETTE, 4, true)), spi::DecodePng, 7 * height},
        {"JPEG", WriteJpeg(jpeg), spi::DecodeJpeg, height},
        {"JPEG progressive", WriteJpeg(progressive), spi::DecodeJpeg, height},
        {"JPEG turned a quarter", WriteJpeg(turned), spi::DecodeJpeg, height},
        {"GIF", WriteGif(gif), spi::DecodeGif, height},
        {"GIF interlaced", WriteGif(interlacedGif), spi::DecodeGif, height},
        {"GIF frame smaller than its screen", WriteGif(smallerGif), spi::DecodeGif, height},
        {"WebP lossy", EncodeWebp(PatternWebp(20, height, false)), spi::DecodeWebp, height},
        {"WebP lossless with alpha", EncodeWebp(PatternWebp(20, height, true), {true}), spi::DecodeWebp, height},
        // Progress in rows of the canvas, over the frame's rows.
        {"WebP animation's frame lower down", AnimatedWebp(20, height, {{EncodeWebp(PatternWebp(20, 150, false)), 0, 100}}),
         spi::DecodeWebp, height},
    };
}

}  // namespace

TEST(DecoderProgress, ReportedBeforeEachBandOfRowsAndAtTheEnd) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        ASSERT_EQ(c.Decode(c.File.data(), c.File.size(), m), Result::Ok);
        // The first and last reports are fixed by the checks below, so a third proves that
        // something was reported in between.
        ASSERT_GE(m.Reports.size(), 3u);
        EXPECT_EQ(m.Reports.front(), std::make_pair(0, c.Total));
        EXPECT_EQ(m.Reports.back(), std::make_pair(c.Total, c.Total));
        // Each report has to be beyond the one before, so a repeated row count fails too, and no
        // step may be longer than a band. For interlaced PNG this holds across the change from one
        // pass to the next.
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
            // Reports count from 0: with stopAt 1 the sink accepts the first, refuses the second
            // and must end with exactly 2. Stopping at 0 covers a refusal before any row is done.
            MemoryPicture m(0xCD, stopAt);
            EXPECT_EQ(c.Decode(c.File.data(), c.File.size(), m), Result::Aborted);
            EXPECT_EQ(m.Reports.size(), std::size_t(stopAt) + 1);  // nothing after the answer
        }
}
