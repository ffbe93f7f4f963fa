/*
 * Tests cropping a JPEG file without decoding it to pixels and compressing it again. Sources lists
 * encoder settings and marker segments, and Picture makes a file of each. Crops are compared byte
 * for byte with the output of the jpegtran program, which must be on the path, and pixel by pixel
 * with the decoded source. Other tests cover the layout that is read from a file, rectangles and
 * files that must be refused, and coefficients too large for the output's coding.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "Encoders.h"
#include "JpegFiles.h"
#include "base/Exception.h"
#include "graphics/JpegCrop.h"
#include "graphics/JpegReader.h"

using graphics::Rect;
using graphics::TBitmap;
using jpegfiles::Bytes;

namespace {

// 203 is 12 × 16 + 11 and 157 is 9 × 16 + 13, so the last column and row of the grid are only
// partly filled.
constexpr int Width = 203, Height = 157;  // neither a multiple of any grid

// A marker segment: FF, code, its length and payload.
Bytes Marker(int code, const std::string& tag, const Bytes& rest) {
    Bytes payload(tag.begin(), tag.end());
    payload.insert(payload.end(), rest.begin(), rest.end());
    // The length counts its own two bytes but not FF and the code, and is stored high byte first:
    // a 19-byte comment gives 21, written 00 15.
    const size_t length = payload.size() + 2;
    Bytes m(4 + payload.size());
    m[0] = 0xFF;
    m[1] = static_cast<std::uint8_t>(code);
    m[2] = static_cast<std::uint8_t>(length >> 8);
    m[3] = static_cast<std::uint8_t>(length);
    std::copy(payload.begin(), payload.end(), m.begin() + 4);
    return m;
}

// The file with marker segments right after its start-of-image marker.
Bytes WithMarkers(Bytes file, const std::vector<Bytes>& markers) {
    // Every segment is inserted at offset 2, in front of those already there, so going through the
    // list backwards leaves them in the order given.
    for (auto m = markers.rbegin(); m != markers.rend(); ++m) file.insert(file.begin() + 2, m->begin(), m->end());
    return file;
}

// Grid is the expected width and height of the grid in pixels; a cut's left and top edges must be
// multiples of them.
struct Source {
    const char* Name;
    jpegfiles::Options Options;
    std::vector<Bytes> Markers;
    int Grid[2];
};

std::vector<Source> Sources() {
    // The explicit lengths keep the zero byte that ends these tags, at which a string made from
    // the literal alone would stop. The two ones mark the profile as chunk 1 of 1.
    const Bytes icc = Marker(0xE2, std::string("ICC_PROFILE\0", 12), Bytes{1, 1, 'p', 'r', 'o', 'f', 'i', 'l', 'e'});
    const Bytes comment = Marker(0xFE, "a comment that goes", {});
    const Bytes xmp = Marker(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29), Bytes{'<', 'x', '/', '>'});
    jpegfiles::Options progressive;
    progressive.Progressive = true;
    jpegfiles::Options restarts;
    restarts.RestartInterval = 3;
    jpegfiles::Options h2v1;
    h2v1.V = 1;
    jpegfiles::Options h1v1;
    h1v1.H = h1v1.V = 1;
    jpegfiles::Options grey;
    grey.Input = JCS_GRAYSCALE;
    grey.H = grey.V = 1;
    return {
        {"baseline 4:2:0", {}, {}, {16, 16}},
        {"4:2:2", h2v1, {}, {16, 8}},
        {"4:4:4", h1v1, {}, {8, 8}},
        {"grey", grey, {}, {8, 8}},
        {"restart markers", restarts, {}, {16, 16}},
        {"progressive", progressive, {}, {16, 16}},
        {"an ICC profile, Exif, XMP and a comment", {}, {icc, Marker(0xE1, "", spitest::ExifWithOrientation(1, true)), xmp, comment}, {16, 16}},
    };
}

Bytes Picture(const Source& s) {
    // The samples change with position and component, so a cut taken from the wrong place shows up
    // as different pixels.
    return WithMarkers(jpegfiles::Compress(Width, Height, s.Options,
                                           [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50 + (x * y) % 37) % 256; }),
                       s.Markers);
}

// Holds a file in /tmp for as long as the object lives. mkstemp writes the unique ending into the
// name itself, so the path is taken after the call.
struct TempFile {
    std::string Path;
    explicit TempFile(const Bytes& bytes) {
        char name[] = "/tmp/trapella-crop-XXXXXX";
        const int fd = mkstemp(name);
        Path = name;
        if (fd >= 0) {
            (void)!write(fd, bytes.data(), bytes.size());
            close(fd);
        }
    }
    ~TempFile() { std::remove(Path.c_str()); }
};

// What `jpegtran -copy icc -crop WxH+X+Y` writes for the file.
Bytes Jpegtran(const Bytes& file, Rect r) {
    const TempFile in(file);
    // Created empty to reserve a name the shell can write to. Both files last until the function
    // returns, so the result is read before they are removed.
    const TempFile out({});
    const std::string command = "jpegtran -copy icc -crop " + std::to_string(r.Width()) + "x" +
                                std::to_string(r.Height()) + "+" + std::to_string(r.Left) + "+" +
                                std::to_string(r.Top) + " " + in.Path + " > " + out.Path;
    // A failed run gives no bytes, which cannot equal a real crop, so the test fails and does not
    // pass unnoticed.
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream f(out.Path, std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(f), {}};
}

TBitmap Decoded(const Bytes& file) {
    TBitmap b;
    graphics::ReadJpeg(file.data(), file.size(), b);
    return b;
}

}  // namespace

TEST(JpegCrop, ReadsTheGridTheCodingAndTheOrientation) {
    for (const Source& s : Sources()) {
        SCOPED_TRACE(s.Name);
        const Bytes file = Picture(s);
        const auto layout = graphics::ReadJpegLayout(file.data(), file.size());
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->Width, Width);
        EXPECT_EQ(layout->Height, Height);
        EXPECT_EQ(layout->GridWidth, s.Grid[0]);
        EXPECT_EQ(layout->GridHeight, s.Grid[1]);
        EXPECT_FALSE(layout->Arithmetic);
        // In this list colour is subsampled exactly where the grid is 16 wide.
        EXPECT_EQ(layout->Subsampled, s.Grid[0] == 16);
    }
    jpegfiles::Options arithmetic;
    arithmetic.Arithmetic = true;
    const Bytes coded = jpegfiles::Compress(64, 64, arithmetic, [](int x, int, int) { return x; });
    EXPECT_TRUE(graphics::ReadJpegLayout(coded.data(), coded.size())->Arithmetic);
    // Exif data may be in either byte order, and orientation 6 has to be read from both. A file
    // without Exif reports 0.
    for (bool little : {true, false}) {
        const Bytes turned = WithMarkers(jpegfiles::Compress(64, 64, {}, [](int x, int, int) { return x; }),
                                         {Marker(0xE1, "", spitest::ExifWithOrientation(6, little))});
        EXPECT_EQ(graphics::ReadJpegLayout(turned.data(), turned.size())->Orientation, 6);
    }
    const Bytes plain = jpegfiles::Compress(64, 64, {}, [](int x, int, int) { return x; });
    EXPECT_EQ(graphics::ReadJpegLayout(plain.data(), plain.size())->Orientation, 0);
    // Starts like a JPEG file but has no valid marker after that; the answer is an empty result,
    // not an exception.
    const Bytes junk = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3};
    EXPECT_FALSE(graphics::ReadJpegLayout(junk.data(), junk.size()));
}

// On the grid the crop is jpegtran's, byte for byte, and decodes to the source's own pixels of
// the rectangle: everywhere for files without subsampled colour; for the others everywhere but
// the outermost pixels, whose colour the decoder interpolates from samples beyond the cut.
TEST(JpegCrop, OnTheGridTheCropIsJpegtransAndDecodesToTheSourcesPixels) {
    for (const Source& s : Sources()) {
        const Bytes file = Picture(s);
        const TBitmap whole = Decoded(file);
        const int gw = s.Grid[0], gh = s.Grid[1];
        // The second rectangle starts one grid step before the partly filled end. On a 16×16 grid
        // that is 192 - 16 = 176 and 144 - 16 = 128, which leaves 27×29 pixels: one full step and
        // the remainder.
        const Rect positions[] = {
            {gw, 2 * gh, gw + 64, 2 * gh + 48},                                   // inside
            {Width / gw * gw - gw, Height / gh * gh - gh, Width, Height},         // touching the right and bottom
            {0, 0, 41, 37},                                                       // odd size at the origin
        };
        for (const Rect& r : positions) {
            SCOPED_TRACE(std::string(s.Name) + " at " + std::to_string(r.Left) + "," + std::to_string(r.Top) + " " +
                         std::to_string(r.Width()) + "x" + std::to_string(r.Height()));
            const Bytes crop = graphics::CropJpegLossless(file.data(), file.size(), r);
            EXPECT_EQ(crop, Jpegtran(file, r));
            const TBitmap cut = Decoded(crop);
            ASSERT_EQ(cut.Width(), r.Width());
            ASSERT_EQ(cut.Height(), r.Height());
            const int border = s.Grid[0] == 16 || s.Grid[1] == 16 ? 1 : 0;
            // Counting first gives one failure for a rectangle, not one for each pixel.
            int differing = 0;
            for (int y = border; y < r.Height() - border; ++y)
                for (int x = border; x < r.Width() - border; ++x)
                    differing += cut.Pixel(x, y) != whole.Pixel(r.Left + x, r.Top + y);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(JpegCrop, OffTheGridOrOutsideThePictureItFails) {
    const Bytes file = Picture(Sources()[0]);
    // The grid is 16×16 and the picture 203×157. In order: off the grid across, off it downwards,
    // past the right edge, past the bottom, starting left of the picture, and empty.
    for (const Rect& r : {Rect{1, 0, 65, 48}, Rect{16, 8, 80, 56}, Rect{192, 0, 256, 48}, Rect{0, 144, 64, 192},
                          Rect{-16, 0, 48, 48}, Rect{0, 0, 0, 0}})
        EXPECT_THROW(graphics::CropJpegLossless(file.data(), file.size(), r), base::Exception)
            << r.Left << "," << r.Top << " " << r.Width() << "x" << r.Height();
    const Bytes cut = {file.begin(), file.begin() + static_cast<long>(file.size() / 3)};
    // The rectangle is on the grid and inside the picture, so only the missing data can be the
    // cause of the failure.
    EXPECT_THROW(graphics::CropJpegLossless(cut.data(), cut.size(), Rect{0, 0, 64, 48}), base::Exception);
}

// A baseline Huffman file codes AC coefficients of 8-bit data up to ±1023 and DC differences up to
// ±2047. A source holding more (arithmetic-coded here, as hand-made progressive files may too) is
// refused when the cut takes such a block, rather than written as other values; the same value
// outside the cut, or the largest that fits, is cut as any other and decodes to the source's pixels.
TEST(JpegCrop, ACutHoldingCoefficientsHuffmanCannotCodeIsRefused) {
    jpegfiles::Options grey;
    grey.Input = JCS_GRAYSCALE;
    grey.H = grey.V = 1;
    const Bytes plain = jpegfiles::Compress(64, 64, grey, [](int x, int y, int) { return (x * 5 + y * 3) % 256; });
    const Rect rect{16, 16, 48, 40};  // blocks 2 to 5 across, 2 to 4 down
    // Row and Column count blocks of 8×8 pixels, K is the coefficient within the block with 0 as
    // DC, and Cut tells whether the crop must succeed. DC is coded as a difference: values from
    // -1024 to 1023 lie at most 2047 apart, so -1024 passes and 1024 does not. AC values are coded
    // themselves, so -1024 is already too large. Row 5 is the first below the rectangle.
    const struct {
        const char* Name;
        JDIMENSION Row, Column;
        int K;
        JCOEF Value;
        bool Cut;
    } cases[] = {
        {"AC 1023 inside", 3, 3, 5, 1023, true},
        {"AC -1023 inside", 4, 5, 63, -1023, true},
        {"AC -1024 inside", 3, 3, 5, -1024, false},
        {"AC 1500 inside", 2, 2, 1, 1500, false},
        {"AC 1500 outside", 0, 0, 1, 1500, true},
        {"AC 1500 below", 5, 3, 1, 1500, true},
        {"DC 1023 inside", 3, 4, 0, 1023, true},
        {"DC -1024 inside", 3, 4, 0, -1024, true},
        {"DC 1024 inside", 3, 4, 0, 1024, false},
        {"DC -1500 inside", 2, 5, 0, -1500, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = jpegfiles::WithCoefficient(plain, c.Row, c.Column, c.K, c.Value);
        if (!c.Cut) {
            EXPECT_THROW(graphics::CropJpegLossless(file.data(), file.size(), rect), base::Exception);
            continue;
        }
        const Bytes crop = graphics::CropJpegLossless(file.data(), file.size(), rect);
        const TBitmap whole = Decoded(file), cut = Decoded(crop);
        ASSERT_EQ(cut.Width(), rect.Width());
        ASSERT_EQ(cut.Height(), rect.Height());
        // A grey file has no interpolated colour, so the outermost pixels are compared as well.
        int differing = 0;
        for (int y = 0; y < rect.Height(); ++y)
            for (int x = 0; x < rect.Width(); ++x) differing += cut.Pixel(x, y) != whole.Pixel(rect.Left + x, rect.Top + y);
        EXPECT_EQ(differing, 0);
    }
}
