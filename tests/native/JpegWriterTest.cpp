#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "BitmapTestSupport.h"
#include "base/Exception.h"
#include "core/JpegErrorManager.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegWriter.h"

namespace {

using namespace testpics;
using graphics::WriteJpeg;
using Bytes = std::vector<std::uint8_t>;

// ---- Pictures ----------------------------------------------------------------------------------

// Red left half, blue right half, a green square in the top-left quarter: no mirror image, no
// upside-down image and no channel swap of it looks like it. At 64 x 32 every colour area is
// made of whole 16 x 16 blocks.
TColor Layout(int x, int y, int width, int height) {
    if (x < width / 4 && y < height / 2) return G;
    return x < width / 2 ? R : B;
}

TBitmap LayoutPicture(PixelFormat format, int width, int height) {
    TBitmap bitmap = MakeBitmap(format, width, height);
    bitmap.FillRect(graphics::Rect{0, 0, width / 2, height}, R);
    bitmap.FillRect(graphics::Rect{width / 2, 0, width, height}, B);
    bitmap.FillRect(graphics::Rect{0, 0, width / 4, height / 2}, G);
    return bitmap;
}

// ---- Walking the stream's markers --------------------------------------------------------------

struct Segment {
    int marker = 0;  // the byte after 0xFF
    Bytes data;      // what follows the length field; empty for markers without one
};

bool IsRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Splits a stream into its markers. The entropy-coded data after a scan or restart marker is
// stepped over (stuffed zeros, then up to the next marker), restart markers in it are listed.
void WalkMarkers(const Bytes& s, std::vector<Segment>* out) {
    size_t i = 0;
    while (i < s.size()) {
        ASSERT_EQ(s[i], 0xFF) << "no marker at byte " << i;
        while (i < s.size() && s[i] == 0xFF) ++i;
        ASSERT_LT(i, s.size()) << "the stream ends inside a marker";
        Segment segment;
        segment.marker = s[i++];
        ASSERT_NE(segment.marker, 0x00) << "a stuffed zero outside entropy-coded data at byte " << i;
        const bool standalone = segment.marker == 0xD8 || segment.marker == 0xD9 || segment.marker == 0x01 ||
                                IsRestart(segment.marker);
        if (!standalone) {
            ASSERT_LE(i + 2, s.size()) << "the stream ends inside a length field";
            const size_t length = (s[i] << 8) | s[i + 1];
            ASSERT_GE(length, 2u);
            ASSERT_LE(i + length, s.size()) << "segment 0x" << std::hex << segment.marker << " runs past the end";
            segment.data.assign(s.begin() + i + 2, s.begin() + i + length);
            i += length;
        }
        out->push_back(segment);
        if (segment.marker == 0xDA || IsRestart(segment.marker)) {
            for (;;) {
                ASSERT_LT(i + 1, s.size()) << "entropy-coded data runs to the end of the stream";
                if (s[i] == 0xFF && s[i + 1] != 0x00) break;
                i += s[i] == 0xFF ? 2 : 1;
            }
        }
    }
}

std::vector<const Segment*> All(const std::vector<Segment>& segments, int marker) {
    std::vector<const Segment*> found;
    for (const Segment& s : segments)
        if (s.marker == marker) found.push_back(&s);
    return found;
}

// Frame headers of every coding process (0xC4, 0xC8 and 0xCC are other markers).
bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// ---- Decoding with libjpeg ---------------------------------------------------------------------

// What the library touches, kept outside the function that sets the jump point.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    core::JpegErrorManager err;
    unsigned char* pixels;  // malloc'ed: width * height * 3
    int width, height;
};

// Plain data only: a library error longjmps back here.
bool RunDecompress(Decompressor& d, const unsigned char* data, unsigned long size) {
    d.cinfo.err = core::InstallJpegErrorManager(d.err);  // quiet: warnings are still counted in num_warnings
    if (setjmp(d.err.Jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, size);
    jpeg_read_header(&d.cinfo, TRUE);
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    d.width = static_cast<int>(d.cinfo.output_width);
    d.height = static_cast<int>(d.cinfo.output_height);
    d.pixels = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(d.width) * d.height * 3 + 1));
    if (!d.pixels) ERREXIT(&d.cinfo, JERR_OUT_OF_MEMORY);
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = d.pixels + static_cast<size_t>(d.cinfo.output_scanline) * d.width * 3;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    jpeg_destroy_decompress(&d.cinfo);
    return true;
}

struct Decoded {
    int width = 0, height = 0;
    Bytes rgb;  // top row first, R, G, B per pixel
    TColor At(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return MakeColor(p[0], p[1], p[2]);
    }
};

// Decodes a stream that must decode without error and without a warning (corrupt data only
// warns).
void Decode(const Bytes& jpeg, Decoded* out) {
    Decompressor d{};
    const bool ok = RunDecompress(d, jpeg.data(), jpeg.size());
    const int warnings = static_cast<int>(d.err.Pub.num_warnings);
    if (ok) {
        out->width = d.width;
        out->height = d.height;
        out->rgb.assign(d.pixels, d.pixels + static_cast<size_t>(d.width) * d.height * 3);
    }
    std::free(d.pixels);
    ASSERT_TRUE(ok) << "libjpeg failed to decode the stream, message #" << d.err.Pub.msg_code;
    ASSERT_EQ(warnings, 0) << "libjpeg warned while decoding, last message #" << d.err.Pub.last_jpeg_message;
}

// ---- The stream's layout -----------------------------------------------------------------------

// The luminance and chrominance quantisation tables libjpeg scales, row by row.
constexpr int StdLuminance[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int StdChrominance[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Tables are stored along the anti-diagonals, alternating direction, starting rightwards.
std::array<int, 64> ZigzagToRowOrder() {
    std::array<int, 64> order{};
    int k = 0;
    for (int sum = 0; sum < 15; ++sum) {
        const int low = std::max(0, sum - 7), high = std::min(sum, 7);
        if (sum % 2 == 0)
            for (int row = high; row >= low; --row) order[k++] = row * 8 + sum - row;
        else
            for (int row = low; row <= high; ++row) order[k++] = row * 8 + sum - row;
    }
    return order;
}

// Quality 90 scales the tables to 20%, rounded, within 1..255; stored in zigzag order.
Bytes Quality90(const int (&table)[64]) {
    const std::array<int, 64> order = ZigzagToRowOrder();
    Bytes stored(64);
    for (int k = 0; k < 64; ++k)
        stored[k] = static_cast<std::uint8_t>(std::clamp((table[order[k]] * 20 + 50) / 100, 1, 255));
    return stored;
}

// The number of codes of each length 1..16 in the usual Huffman tables.
const Bytes DcLuminanceCounts = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
const Bytes DcChrominanceCounts = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const Bytes AcLuminanceCounts = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D};
const Bytes AcChrominanceCounts = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};

struct HuffmanTable {
    Bytes counts;
    Bytes symbols;
};

TEST(JpegStreamTest, IsBaselineJfifWithTheUsualTables) {
    const Bytes jpeg = WriteJpeg(LayoutPicture(PixelFormat::pf32bit, 64, 32));
    std::vector<Segment> segments;
    ASSERT_NO_FATAL_FAILURE(WalkMarkers(jpeg, &segments));
    ASSERT_GE(segments.size(), 3u);

    EXPECT_EQ(segments.front().marker, 0xD8) << "SOI first";
    EXPECT_EQ(segments.back().marker, 0xD9) << "EOI last";
    EXPECT_EQ(segments[1].marker, 0xE0) << "APP0 right after SOI";
    const auto app0 = All(segments, 0xE0);
    ASSERT_EQ(app0.size(), 1u);
    // "JFIF\0", version 1.01, no density unit, density 1:1, no thumbnail.
    EXPECT_EQ(app0[0]->data, (Bytes{'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0}));

    int frames = 0;
    for (const Segment& s : segments) frames += IsFrameHeader(s.marker);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(All(segments, 0xC0).size(), 1u) << "the frame is baseline";

    std::vector<int> tableIds;
    for (const Segment* dqt : All(segments, 0xDB)) {
        for (size_t i = 0; i < dqt->data.size(); i += 65) {
            const int id = dqt->data[i] & 0x0F;
            ASSERT_EQ(dqt->data[i] >> 4, 0) << "table " << id << " holds 16-bit values";
            ASSERT_LE(i + 65, dqt->data.size());
            const Bytes values(dqt->data.begin() + i + 1, dqt->data.begin() + i + 65);
            tableIds.push_back(id);
            if (id == 0) {
                EXPECT_EQ(values, Quality90(StdLuminance)) << "luminance table";
            } else if (id == 1) {
                EXPECT_EQ(values, Quality90(StdChrominance)) << "chrominance table";
            }
        }
    }
    EXPECT_EQ(tableIds, (std::vector<int>{0, 1}));

    std::map<int, HuffmanTable> huffman;  // class << 4 | id
    for (const Segment* dht : All(segments, 0xC4)) {
        for (size_t i = 0; i < dht->data.size();) {
            ASSERT_LE(i + 17, dht->data.size());
            HuffmanTable table;
            table.counts.assign(dht->data.begin() + i + 1, dht->data.begin() + i + 17);
            size_t symbols = 0;
            for (std::uint8_t n : table.counts) symbols += n;
            ASSERT_LE(i + 17 + symbols, dht->data.size());
            table.symbols.assign(dht->data.begin() + i + 17, dht->data.begin() + i + 17 + symbols);
            huffman[dht->data[i]] = table;
            i += 17 + symbols;
        }
    }
    ASSERT_EQ(huffman.size(), 4u);
    Bytes dcSymbols(12);
    for (int k = 0; k < 12; ++k) dcSymbols[k] = static_cast<std::uint8_t>(k);
    EXPECT_EQ(huffman[0x00].counts, DcLuminanceCounts);
    EXPECT_EQ(huffman[0x00].symbols, dcSymbols);
    EXPECT_EQ(huffman[0x01].counts, DcChrominanceCounts);
    EXPECT_EQ(huffman[0x01].symbols, dcSymbols);
    EXPECT_EQ(huffman[0x10].counts, AcLuminanceCounts);
    EXPECT_EQ(huffman[0x11].counts, AcChrominanceCounts);
    for (int id : {0x10, 0x11})
        EXPECT_EQ(std::set<std::uint8_t>(huffman[id].symbols.begin(), huffman[id].symbols.end()).size(), 162u)
            << "AC table " << id << " lists 162 different symbols";

    const auto scans = All(segments, 0xDA);
    ASSERT_EQ(scans.size(), 1u);
    // Components 1, 2, 3 with tables 0, 1, 1; all 64 coefficients, no successive approximation.
    EXPECT_EQ(scans[0]->data, (Bytes{3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0}));

    EXPECT_TRUE(All(segments, 0xDD).empty()) << "no restart interval";
    for (const Segment& s : segments) EXPECT_FALSE(IsRestart(s.marker)) << "restart marker 0x" << std::hex << s.marker;
}

// ---- Sizes -------------------------------------------------------------------------------------

struct SizeCase {
    int width, height;
};

std::ostream& operator<<(std::ostream& os, const SizeCase& c) { return os << c.width << "x" << c.height; }

class JpegSizeTest : public testing::TestWithParam<SizeCase> {};

// Sizes off the 16-pixel grid leave partial blocks at the right and bottom; 1-pixel sides are
// the smallest pictures there are.
TEST_P(JpegSizeTest, FrameHeaderAndDecodedPictureHaveTheBitmapsSize) {
    const auto [width, height] = GetParam();
    const Bytes jpeg = WriteJpeg(LayoutPicture(PixelFormat::pf24bit, width, height));
    std::vector<Segment> segments;
    ASSERT_NO_FATAL_FAILURE(WalkMarkers(jpeg, &segments));
    const auto frames = All(segments, 0xC0);
    ASSERT_EQ(frames.size(), 1u);
    // 8-bit samples, height, width, then Y, Cb, Cr: sampled 2x2, 1x1, 1x1, tables 0, 1, 1.
    const Bytes expected = {8,    static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                            static_cast<std::uint8_t>(width >> 8),        static_cast<std::uint8_t>(width),
                            3,    1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(frames[0]->data, expected);

    Decoded decoded;
    ASSERT_NO_FATAL_FAILURE(Decode(jpeg, &decoded));
    EXPECT_EQ(decoded.width, width);
    EXPECT_EQ(decoded.height, height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegSizeTest,
                         testing::Values(SizeCase{64, 32}, SizeCase{37, 19}, SizeCase{1, 1}, SizeCase{1, 40},
                                         SizeCase{40, 1}, SizeCase{300, 2}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// ---- Colours and orientation -------------------------------------------------------------------

constexpr int Tolerance = 32;  // per channel; a swapped or misplaced colour is off by 255

int Distance(TColor a, TColor b) {
    return std::max({std::abs(graphics::GetR(a) - graphics::GetR(b)), std::abs(graphics::GetG(a) - graphics::GetG(b)),
                     std::abs(graphics::GetB(a) - graphics::GetB(b))});
}

// Compares the decoded picture with the layout, away from the edges between colours, where
// chroma subsampling blurs.
testing::AssertionResult LooksLikeLayout(const Decoded& d, int margin) {
    std::string wrong;
    int count = 0, compared = 0;
    for (int y = 0; y < d.height; ++y) {
        for (int x = 0; x < d.width; ++x) {
            const TColor want = Layout(x, y, d.width, d.height);
            bool flat = true;
            for (int ny = std::max(0, y - margin); flat && ny <= std::min(d.height - 1, y + margin); ++ny)
                for (int nx = std::max(0, x - margin); flat && nx <= std::min(d.width - 1, x + margin); ++nx)
                    flat = Layout(nx, ny, d.width, d.height) == want;
            if (!flat) continue;
            ++compared;
            const TColor got = d.At(x, y);
            if (Distance(got, want) <= Tolerance) continue;
            if (++count <= 8)
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColorName(got) + " not " +
                         ColorName(want) + ";";
        }
    }
    if (compared < d.width * d.height / 2)
        return testing::AssertionFailure() << "only " << compared << " pixels far from an edge";
    if (count == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << count << " of " << compared << " pixels differ:" << wrong;
}

struct ColourCase {
    PixelFormat format;
    int width, height;
};

std::ostream& operator<<(std::ostream& os, const ColourCase& c) {
    return os << FormatName(c.format) << " " << c.width << "x" << c.height;
}

class JpegColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(JpegColourTest, DecodesToTheSameColoursTheRightWayUp) {
    const auto [format, width, height] = GetParam();
    const TBitmap bitmap = LayoutPicture(format, width, height);
    ASSERT_TRUE(PixelsAre(bitmap, [&](int x, int y) { return Layout(x, y, width, height); }));
    Decoded decoded;
    ASSERT_NO_FATAL_FAILURE(Decode(WriteJpeg(bitmap), &decoded));
    ASSERT_EQ(decoded.width, width);
    ASSERT_EQ(decoded.height, height);
    EXPECT_TRUE(LooksLikeLayout(decoded, 3));
}

// The odd width leaves padding at each row's end of the 24- and 8-bit rows.
INSTANTIATE_TEST_SUITE_P(Formats, JpegColourTest,
                         testing::Values(ColourCase{PixelFormat::pf32bit, 64, 32}, ColourCase{PixelFormat::pf24bit, 64, 32},
                                         ColourCase{PixelFormat::pf16bit, 64, 32}, ColourCase{PixelFormat::pf8bit, 64, 32},
                                         ColourCase{PixelFormat::pf4bit, 64, 32}, ColourCase{PixelFormat::pf24bit, 37, 19},
                                         ColourCase{PixelFormat::pf8bit, 37, 19}, ColourCase{PixelFormat::pf16bit, 37, 19}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             return std::string(FormatName(info.param.format)) + "_" + std::to_string(info.param.width) +
                                    "x" + std::to_string(info.param.height);
                         });

// Red, green and blue are exact in every format, so every format hands the compressor the same
// rows and gets the same stream.
TEST(JpegColourTest, EveryPixelFormatGivesTheSameStream) {
    const Bytes reference = WriteJpeg(LayoutPicture(PixelFormat::pf32bit, 37, 19));
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf16bit, PixelFormat::pf8bit, PixelFormat::pf4bit}) {
        SCOPED_TRACE(FormatName(format));
        EXPECT_EQ(WriteJpeg(LayoutPicture(format, 37, 19)), reference);
    }
}

// Grey noise compresses badly: the stream outgrows the writer's first buffers several times, and
// a byte lost or repeated where the buffer grows would make the decoder warn or the picture
// turn to garbage.
TEST(JpegStreamTest, LargeStreamsSurviveTheBufferGrowing) {
    constexpr int Side = 768;
    TBitmap bitmap(PixelFormat::pf32bit);
    bitmap.SetSize(Side, Side);
    std::uint32_t seed = 12345;
    std::vector<std::uint8_t> grey(static_cast<size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y) {
        std::uint8_t* row = bitmap.Scanline(y);
        for (int x = 0; x < Side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint8_t v = static_cast<std::uint8_t>(seed >> 24);
            grey[static_cast<size_t>(y) * Side + x] = v;
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = v;
        }
    }
    const Bytes jpeg = WriteJpeg(bitmap);
    ASSERT_GT(jpeg.size(), 4u * 64 * 1024) << "the picture no longer makes a large stream";

    Decoded decoded;
    ASSERT_NO_FATAL_FAILURE(Decode(jpeg, &decoded));
    ASSERT_EQ(decoded.width, Side);
    ASSERT_EQ(decoded.height, Side);
    long long error = 0;
    for (size_t i = 0; i < grey.size(); ++i)
        for (int c = 0; c < 3; ++c) error += std::abs(decoded.rgb[i * 3 + c] - grey[i]);
    EXPECT_LT(error / (3.0 * grey.size()), 8.0) << "mean difference per channel";
}

// ---- Errors ------------------------------------------------------------------------------------

class JpegEmptyTest : public testing::TestWithParam<SizeCase> {};

// The caller never compresses an empty picture; if it did, the library's refusal becomes the
// usual error with its message number, and nothing is printed.
TEST_P(JpegEmptyTest, FailsWithTheLibrarysMessageNumber) {
    const auto [width, height] = GetParam();
    TBitmap bitmap(PixelFormat::pf32bit);
    bitmap.SetSize(width, height);
    testing::internal::CaptureStderr();
    std::string message;
    try {
        WriteJpeg(bitmap);
    } catch (const base::Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(message, "JPEG エラー #" + std::to_string(static_cast<int>(JERR_EMPTY_IMAGE)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegEmptyTest, testing::Values(SizeCase{0, 0}, SizeCase{0, 7}, SizeCase{7, 0}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
