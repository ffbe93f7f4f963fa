#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "BitmapTestSupport.h"
#include "JpegFiles.h"
#include "base/Exception.h"
#include "graphics/Bitmap.h"
#include "core/JpegLimits.h"
#include "graphics/JpegReader.h"

namespace {

using namespace testpics;
using Bytes = std::vector<std::uint8_t>;

// ---- Files made with the library's compressor --------------------------------------------------

// Red left, blue right, a green square at the top left, all in whole 16 x 16 blocks so no
// compression block straddles two colours: a mirror image, an upside-down image or a channel
// swap all look different. 50 x 35 leaves partial blocks and padded rows.
constexpr int Width = 50, Height = 35;

TColor ColourAt(int x, int y) {
    if (x < 16 && y < 16) return G;
    return x < 32 ? R : B;
}

// Grey levels in the same layout.
int GreyAt(int x, int y) {
    if (x < 16 && y < 16) return 30;
    return x < 32 ? 120 : 220;
}

enum class Stored { YCbCr420, YCbCr444, Rgb, Grey, Cmyk, Ycck };

struct Encoding {
    const char* Name;
    Stored As;
    bool Progressive;
};

// A JPEG file of the layout (grey levels for Stored::Grey).
Bytes Compress(const Encoding& e) {
    jpegfiles::Options o;
    o.Input = e.As == Stored::Grey ? JCS_GRAYSCALE : e.As == Stored::Cmyk || e.As == Stored::Ycck ? JCS_CMYK : JCS_RGB;
    if (e.As == Stored::YCbCr444) o.H = o.V = 1;
    if (e.As == Stored::Rgb) o.Stored = JCS_RGB;
    if (e.As == Stored::Ycck) o.Stored = JCS_YCCK;
    o.Progressive = e.Progressive;
    const bool grey = e.As == Stored::Grey;
    return jpegfiles::Compress(Width, Height, o, [grey](int x, int y, int c) {
        if (grey) return GreyAt(x, y);
        const TColor colour = ColourAt(x, y);
        switch (c) {
        case 0: return graphics::GetR(colour);
        case 1: return graphics::GetG(colour);
        case 2: return graphics::GetB(colour);
        default: return 255;  // black ink: none
        }
    });
}

Bytes Baseline() { return Compress({"baseline", Stored::YCbCr420, false}); }

// Where the fields of the first segment with one of the markers start (after marker and
// length), walking the segments.
size_t SegmentFields(const Bytes& s, std::initializer_list<int> markers) {
    size_t i = 2;
    while (i + 4 <= s.size() && s[i] == 0xFF) {
        if (std::find(markers.begin(), markers.end(), s[i + 1]) != markers.end()) return i + 4;
        i += 2 + ((s[i + 2] << 8) | s[i + 3]);
    }
    ADD_FAILURE() << "no such segment";
    return 0;
}

size_t FrameHeader(const Bytes& s) { return SegmentFields(s, {0xC0, 0xC2}); }

// The first byte of compressed pixels.
size_t PixelData(const Bytes& s) {
    const size_t fields = SegmentFields(s, {0xDA});
    return fields - 2 + ((s[fields - 2] << 8) | s[fields - 1]);
}

Bytes Cut(const Bytes& s, size_t size) { return Bytes(s.begin(), s.begin() + size); }

Bytes WithFrameSize(Bytes s, int width, int height) {
    const size_t f = FrameHeader(s);
    s[f + 1] = static_cast<std::uint8_t>(height >> 8);
    s[f + 2] = static_cast<std::uint8_t>(height);
    s[f + 3] = static_cast<std::uint8_t>(width >> 8);
    s[f + 4] = static_cast<std::uint8_t>(width);
    return s;
}

// ---- Comparing -----------------------------------------------------------------------------------

// Compares each pixel whose neighbours within two pixels share its colour (the decoder's
// smoothing of colour may blend the pixels along a boundary) within a tolerance per channel.
testing::AssertionResult CloseTo(const TBitmap& bitmap, const ColorAt& expected, int tolerance) {
    if (bitmap.Width() != Width || bitmap.Height() != Height)
        return testing::AssertionFailure() << "size " << bitmap.Width() << "x" << bitmap.Height();
    std::string wrong;
    int count = 0, compared = 0;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const TColor want = expected(x, y);
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx) {
                    const int nx = std::clamp(x + dx, 0, Width - 1), ny = std::clamp(y + dy, 0, Height - 1);
                    flat = expected(nx, ny) == want;
                }
            if (!flat) continue;
            ++compared;
            const TColor got = bitmap.Pixel(x, y);
            if (std::abs(graphics::GetR(got) - graphics::GetR(want)) <= tolerance &&
                std::abs(graphics::GetG(got) - graphics::GetG(want)) <= tolerance &&
                std::abs(graphics::GetB(got) - graphics::GetB(want)) <= tolerance)
                continue;
            if (++count <= 8)
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColorName(got) + " not " +
                         ColorName(want) + ";";
        }
    }
    if (compared < Width * Height / 2) return testing::AssertionFailure() << "too few pixels compared";
    if (count == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << count << " pixels differ:" << wrong;
}

// A bitmap that the failures must leave as it is.
TBitmap Previous() {
    TBitmap bitmap = MakeBitmap(PixelFormat::pf32bit, 3, 2);
    Paint(bitmap, [](int x, int y) { return x == 0 ? R : y == 0 ? G : B; });
    return bitmap;
}

std::string JpegError(int code) { return "JPEG エラー #" + std::to_string(code); }

}  // namespace

TEST(JpegReaderTest, ColourFilesGiveTheirPixelsIn24Bits) {
    const Encoding encodings[] = {
        {"baseline 4:2:0", Stored::YCbCr420, false},
        {"4:4:4", Stored::YCbCr444, false},
        {"progressive", Stored::YCbCr420, true},
        {"stored as RGB", Stored::Rgb, false},
    };
    for (const Encoding& e : encodings) {
        SCOPED_TRACE(e.Name);
        const Bytes file = Compress(e);
        TBitmap bitmap = MakeBitmap(PixelFormat::pf1bit, 5, 5);  // replaced whole
        int changes = 0;
        bitmap.OnChange = [&] { ++changes; };
        graphics::ReadJpeg(file.data(), file.size(), bitmap);
        EXPECT_EQ(bitmap.Format(), PixelFormat::pf24bit);
        EXPECT_TRUE(bitmap.Palette().empty());
        EXPECT_TRUE(CloseTo(bitmap, ColourAt, 12));
        EXPECT_GT(changes, 0);
    }
}

TEST(JpegReaderTest, GreyFilesGive8BitsWithAGreyPalette) {
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        const Bytes file = Compress({"grey", Stored::Grey, progressive});
        TBitmap bitmap = Previous();
        graphics::ReadJpeg(file.data(), file.size(), bitmap);
        EXPECT_EQ(bitmap.Format(), PixelFormat::pf8bit);
        ASSERT_EQ(bitmap.Palette().size(), 256u);
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            ASSERT_EQ(bitmap.Palette()[i], (RGBQuad{v, v, v, 0})) << i;
        }
        EXPECT_TRUE(CloseTo(
            bitmap, [](int x, int y) { return MakeColor(GreyAt(x, y), GreyAt(x, y), GreyAt(x, y)); }, 6));
    }
}

TEST(JpegReaderTest, FailuresThrowTheLibrarysNumberAndLeaveTheBitmapAsItWas) {
    const Bytes good = Baseline();
    Bytes notJpeg = good;
    notJpeg[0] = 'X';
    const struct {
        const char* Name;
        Bytes File;
        std::string Message;
    } cases[] = {
        {"empty", {}, JpegError(JERR_INPUT_EOF)},
        {"start marker only", Cut(good, 2), JpegError(JERR_INPUT_EOF)},
        {"cut in the headers", Cut(good, FrameHeader(good) + 3), JpegError(JERR_INPUT_EOF)},
        {"cut in the pixels", Cut(good, (PixelData(good) + good.size()) / 2), JpegError(JERR_INPUT_EOF)},
        {"no end marker", Cut(good, good.size() - 2), JpegError(JERR_INPUT_EOF)},
        {"not a JPEG file", notJpeg, JpegError(JERR_NO_SOI)},
        {"zero height", WithFrameSize(good, Width, 0), JpegError(JERR_EMPTY_IMAGE)},
        {"CMYK", Compress({"cmyk", Stored::Cmyk, false}), JpegError(JERR_CONVERSION_NOTIMPL)},
        {"YCCK", Compress({"ycck", Stored::Ycck, false}), JpegError(JERR_CONVERSION_NOTIMPL)},
        // Refused before anything of that size is allocated.
        {"wider than the library goes", WithFrameSize(good, 65501, 16), JpegError(JERR_IMAGE_TOO_BIG)},
        {"more pixels than a bitmap may hold", WithFrameSize(good, 60000, 60000), base::OutOfResources().what()},
    };
    const TBitmap before = Previous();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap bitmap = Previous();
        int changes = 0;
        bitmap.OnChange = [&] { ++changes; };
        try {
            graphics::ReadJpeg(c.File.data(), c.File.size(), bitmap);
            ADD_FAILURE() << "no exception";
        } catch (const base::Exception& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
        EXPECT_EQ(bitmap.Format(), before.Format());
        EXPECT_TRUE(PixelsAre(bitmap, [&](int x, int y) { return before.Pixel(x, y); }));
        EXPECT_EQ(bitmap.Width(), 3);
        EXPECT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(changes, 0);
    }
}

TEST(JpegReaderTest, DamagedPixelDataStillGivesAWholePicture) {
    // Damage inside the compressed pixels is something the library steps over with a warning
    // (the picture shows the damage); only its errors fail.
    Bytes file = Baseline();
    const size_t middle = (PixelData(file) + file.size()) / 2;
    for (size_t i = middle; i < middle + 8; ++i) file[i] = file[i] == 0x55 ? 0x56 : 0x55;
    TBitmap bitmap;
    graphics::ReadJpeg(file.data(), file.size(), bitmap);
    EXPECT_EQ(bitmap.Width(), Width);
    EXPECT_EQ(bitmap.Height(), Height);
}

// ---- What a file can make the reader do ---------------------------------------------------------

namespace {

// Grey samples of a few levels, 64 pixels wide and tall enough for many rows of blocks.
int Stripes(int x, int y, int) { return (x / 8 + y / 8) % 4 * 60; }

// A grey progressive file of exactly `scans` scans, each with data of its own: the DC scan, then
// each AC coefficient alone, the first scans - 64 of them in two steps of precision.
Bytes ProgressiveOf(int scans) {
    jpegfiles::Options o;
    o.Input = JCS_GRAYSCALE;
    o.Scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0});
    int twoStep = scans - 64;
    for (int k = 1; k <= 63; ++k, --twoStep) {
        if (twoStep > 0) {
            o.Scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 0, 1});
            o.Scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 1, 0});
        } else {
            o.Scans.push_back(jpeg_scan_info{1, {0, 0, 0, 0}, k, k, 0, 0});
        }
    }
    return jpegfiles::Compress(64, 64, o, Stripes);
}

Bytes GreyStripes(int height, bool progressive) {
    jpegfiles::Options o;
    o.Input = JCS_GRAYSCALE;
    o.Progressive = progressive;
    return jpegfiles::Compress(64, height, o, Stripes);
}

// The file with its compressed pixels cut at fraction of their length and an end marker after.
Bytes EndMarkerAt(const Bytes& file, double fraction) {
    const size_t start = PixelData(file);
    Bytes cut = Cut(file, start + static_cast<size_t>(static_cast<double>(file.size() - 2 - start) * fraction));
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

enum class Read { Whole, Preview };

// Reads the file as the program does, whole or for the open dialog's preview pane; the message
// of the failure, or "" when it read.
std::string Failure(const Bytes& file, Read read) {
    TBitmap bitmap;
    try {
        if (read == Read::Whole)
            graphics::ReadJpeg(file.data(), file.size(), bitmap);
        else
            graphics::ReadJpegPreview(file.data(), file.size(), 16, 16, bitmap);
    } catch (const base::Exception& e) {
        return e.what();
    }
    return bitmap.Empty() ? "empty" : "";
}

}  // namespace

// Each scan is a pass over every block of the picture: past the limit the plug-in keeps too, a
// file is refused, however it is read.
TEST(JpegReaderTest, AHundredScansAreReadAndAFileWithMoreIsRefused) {
    ASSERT_EQ(jpeglimits::MaxScans, 100);
    for (const Read read : {Read::Whole, Read::Preview}) {
        SCOPED_TRACE(read == Read::Whole ? "whole" : "preview");
        EXPECT_EQ(Failure(ProgressiveOf(64), read), "");
        EXPECT_EQ(Failure(ProgressiveOf(100), read), "");
        EXPECT_EQ(Failure(ProgressiveOf(101), read), JpegError(JERR_BAD_SCAN_SCRIPT));
    }
}

// Where a scan's data ends early the library makes up the rest of its blocks: a damaged file
// still shows, but a few bytes may not make it go over a whole picture of nothing.
TEST(JpegReaderTest, AFileMayMakeUpNoMoreRowsThanItHas) {
    const Bytes baseline = GreyStripes(2048, false), progressive = GreyStripes(2048, true);
    const struct {
        const char* Name;
        Bytes File;
        bool Read;
    } cases[] = {
        {"an end marker after 60 % of the data", EndMarkerAt(baseline, 0.6), true},
        {"an end marker after 10 % of the data", EndMarkerAt(baseline, 0.1), false},
        {"a frame far larger than its data", WithFrameSize(GreyStripes(16, false), 4096, 4096), false},
        {"three scans without data after the real ones", jpegfiles::WithScansWithoutData(progressive, 3), true},
        {"sixty scans without data", jpegfiles::WithScansWithoutData(progressive, 60), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const Read read : {Read::Whole, Read::Preview})
            EXPECT_EQ(Failure(c.File, read), c.Read ? "" : JpegError(JERR_INPUT_EOF)) << (read == Read::Whole ? "whole" : "preview");
    }
}
