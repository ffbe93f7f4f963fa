#include <gtest/gtest.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "Encoders.h"
#include "MemoryPicture.h"
#include "core/JpegErrorManager.h"
#include "jpeg/JpegDecoder.h"

using namespace spitest;
using spi::Result;

namespace {

// A picture as rows of samples, top row first.
struct Image {
    int Width = 0, Height = 0, Components = 0;
    Bytes Samples;
    const std::uint8_t* At(int x, int y) const { return Samples.data() + (std::size_t(y) * Width + x) * Components; }
    std::uint8_t* At(int x, int y) { return Samples.data() + (std::size_t(y) * Width + x) * Components; }
};

// No object with a destructor here: libjpeg longjmps back on an error.
bool ReferenceRead(const Bytes& file, J_COLOR_SPACE out, Image& image, std::uint8_t** pixels) {
    jpeg_decompress_struct d;
    core::JpegErrorManager errors;
    d.err = core::InstallJpegErrorManager(errors);
    if (setjmp(errors.Jump)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, file.data(), file.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = out;
    jpeg_start_decompress(&d);
    image.Width = int(d.output_width);
    image.Height = int(d.output_height);
    image.Components = d.output_components;
    *pixels = static_cast<std::uint8_t*>(std::malloc(std::size_t(image.Width) * image.Height * image.Components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = *pixels + std::size_t(d.output_scanline) * image.Width * image.Components;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

// The file as the system's libjpeg decodes it, as stored (no orientation).
Image Reference(const Bytes& file, J_COLOR_SPACE out) {
    Image image;
    std::uint8_t* pixels = nullptr;
    const bool read = ReferenceRead(file, out, image, &pixels);
    if (read) image.Samples.assign(pixels, pixels + std::size_t(image.Width) * image.Height * image.Components);
    std::free(pixels);
    EXPECT_TRUE(read);
    return image;
}

Image Transposed(const Image& in) {
    Image out{in.Height, in.Width, in.Components, Bytes(in.Samples.size())};
    for (int y = 0; y < in.Height; ++y)
        for (int x = 0; x < in.Width; ++x) std::copy_n(in.At(x, y), in.Components, out.At(y, x));
    return out;
}

Image MirroredLeftRight(const Image& in) {
    Image out = in;
    for (int y = 0; y < in.Height; ++y)
        for (int x = 0; x < in.Width; ++x) std::copy_n(in.At(x, y), in.Components, out.At(in.Width - 1 - x, y));
    return out;
}

Image MirroredTopBottom(const Image& in) {
    Image out = in;
    for (int y = 0; y < in.Height; ++y)
        for (int x = 0; x < in.Width; ++x) std::copy_n(in.At(x, y), in.Components, out.At(x, in.Height - 1 - y));
    return out;
}

// The stored picture shown upright, built from the Exif definitions: 2 mirror, 3 half turn,
// 4 vertical mirror, 5 transpose, 6 quarter turn clockwise, 7 transverse, 8 anticlockwise.
Image Upright(const Image& stored, int orientation) {
    switch (orientation) {
    case 2: return MirroredLeftRight(stored);
    case 3: return MirroredTopBottom(MirroredLeftRight(stored));
    case 4: return MirroredTopBottom(stored);
    case 5: return Transposed(stored);
    case 6: return MirroredLeftRight(Transposed(stored));
    case 7: return MirroredTopBottom(MirroredLeftRight(Transposed(stored)));
    case 8: return MirroredTopBottom(Transposed(stored));
    default: return stored;
    }
}

// The inverse turn: 6 and 8 undo each other, the rest undo themselves.
int Inverse(int orientation) { return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation; }

// Our decoded picture as R, G, B (or grey) samples, top row first.
Image AsImage(const MemoryPicture& m) {
    const int components = m.Format.BitCount == 8 ? 1 : 3;
    Image out{int(m.Format.Width), int(m.Format.Height), components, Bytes(std::size_t(m.Format.Width) * m.Format.Height * components)};
    for (int y = 0; y < out.Height; ++y)
        for (int x = 0; x < out.Width; ++x) {
            const std::uint8_t* p = m.Row(y) + x * components;
            std::uint8_t* o = out.At(x, y);
            if (components == 1)
                o[0] = p[0];
            else
                o[0] = p[2], o[1] = p[1], o[2] = p[0];
        }
    return out;
}

::testing::AssertionResult SameImage(const Image& expected, const Image& actual) {
    if (expected.Width != actual.Width || expected.Height != actual.Height || expected.Components != actual.Components)
        return ::testing::AssertionFailure() << "size " << actual.Width << "x" << actual.Height << "x" << actual.Components
                                             << ", expected " << expected.Width << "x" << expected.Height << "x"
                                             << expected.Components;
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x)
            if (!std::equal(expected.At(x, y), expected.At(x, y) + expected.Components, actual.At(x, y)))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") differs";
    return ::testing::AssertionSuccess();
}


// Samples that change across the picture and between neighbours.
JpegPicture Pattern(int width, int height, J_COLOR_SPACE input) {
    JpegPicture p;
    p.Width = width;
    p.Height = height;
    p.Input = input;
    p.Stored = input == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_YCbCr;
    p.Samples.resize(std::size_t(width) * height * p.Components());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < p.Components(); ++c)
                p.Samples[(std::size_t(y) * width + x) * p.Components() + c] =
                    static_cast<std::uint8_t>((x * 255 / std::max(1, width - 1) * (c != 1) + y * 255 / std::max(1, height - 1) * (c != 0)) / 2 +
                                              Sample(x, y, c, 40));
    return p;
}

Image Decode(const Bytes& file, MemoryPicture& m) {
    EXPECT_EQ(spi::DecodeJpeg(file.data(), file.size(), m), Result::Ok);
    return AsImage(m);
}

}  // namespace

TEST(JpegDecoder, EveryColourModelDecodesAsTheLibraryDecodesIt) {
    const struct {
        const char* Name;
        J_COLOR_SPACE Input, Stored;
        bool Progressive, FullChroma;
        int Width, Height;
    } cases[] = {
        {"grey", JCS_GRAYSCALE, JCS_GRAYSCALE, false, false, 37, 23},
        {"grey progressive", JCS_GRAYSCALE, JCS_GRAYSCALE, true, false, 37, 23},
        {"YCbCr 4:2:0", JCS_RGB, JCS_YCbCr, false, false, 37, 23},
        {"YCbCr 4:4:4", JCS_RGB, JCS_YCbCr, false, true, 37, 23},
        {"YCbCr progressive", JCS_RGB, JCS_YCbCr, true, false, 37, 23},
        {"RGB stored as RGB", JCS_RGB, JCS_RGB, false, true, 37, 23},
        {"one pixel", JCS_RGB, JCS_YCbCr, false, false, 1, 1},
        {"one grey pixel progressive", JCS_GRAYSCALE, JCS_GRAYSCALE, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        JpegPicture p = Pattern(c.Width, c.Height, c.Input);
        p.Stored = c.Stored;
        p.Progressive = c.Progressive;
        p.FullChroma = c.FullChroma;
        const Bytes file = WriteJpeg(p);
        const bool grey = c.Input == JCS_GRAYSCALE;
        MemoryPicture m;
        const Image ours = Decode(file, m);
        EXPECT_TRUE(SameImage(Reference(file, grey ? JCS_GRAYSCALE : JCS_RGB), ours));
        EXPECT_EQ(m.Format.BitCount, grey ? 8 : 24);
        EXPECT_EQ(m.Format.Colours, grey ? 256 : 0);
        if (grey) {
            for (int i = 0; i < 256; ++i) {
                const auto v = std::uint8_t(i);
                EXPECT_EQ(m.Format.Palette[i], (spi::PaletteEntry{v, v, v, 0})) << i;
            }
        }
        EXPECT_TRUE(m.PaddingIsZero());
        spi::PictureFormat format;
        ASSERT_EQ(spi::ReadJpegFormat(file.data(), file.size(), format), Result::Ok);
        EXPECT_EQ(format.Width, m.Format.Width);
        EXPECT_EQ(format.Height, m.Format.Height);
        EXPECT_EQ(format.BitCount, m.Format.BitCount);
    }
}

TEST(JpegDecoder, CmykAndYcckShowTheColoursTheyPrint) {
    // An RGB picture turned into inks: black takes what all three share, each colour ink the rest.
    const int width = 32, height = 24;
    JpegPicture rgb = Pattern(width, height, JCS_RGB);
    const struct {
        const char* Name;
        J_COLOR_SPACE Stored;
        bool Adobe;  // Adobe's programs store every ink inverted and say so with their marker
    } cases[] = {
        {"CMYK as Adobe writes it", JCS_CMYK, true},
        {"CMYK without the marker", JCS_CMYK, false},
        {"YCCK", JCS_YCCK, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        JpegPicture p;
        p.Width = width, p.Height = height, p.Input = JCS_CMYK, p.Stored = c.Stored;
        p.Quality = 100, p.FullChroma = true, p.AdobeMarker = c.Adobe;
        for (std::size_t i = 0; i < rgb.Samples.size(); i += 3) {
            const int r = rgb.Samples[i], g = rgb.Samples[i + 1], b = rgb.Samples[i + 2];
            const int most = std::max({r, g, b, 1});
            const int ink[4] = {255 - r * 255 / most, 255 - g * 255 / most, 255 - b * 255 / most, 255 - most};
            for (const int v : ink) p.Samples.push_back(static_cast<std::uint8_t>(c.Adobe ? 255 - v : v));
        }
        MemoryPicture m;
        const Image ours = Decode(WriteJpeg(p), m);
        ASSERT_EQ(ours.Width, width);
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int k = 0; k < 3; ++k)
                    worst = std::max(worst, std::abs(int(ours.At(x, y)[k]) - rgb.Samples[(std::size_t(y) * width + x) * 3 + k]));
        EXPECT_LE(worst, 8);
    }
}

TEST(JpegDecoder, ExifOrientationTurnsThePictureUpright) {
    const Bytes xmp = {'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 'a', 'd', 'o', 'b', 'e', '.', 'c', 'o', 'm',
                       '/', 'x', 'a', 'p', '/', '1', '.', '0', '/', 0, '<', 'x', '/', '>'};
    // Small pictures, and one of several bands of rows with a part band at the end.
    const struct {
        int Width, Height;
    } sizes[] = {{24, 16}, {40, 150}};
    for (const auto& size : sizes)
    for (const J_COLOR_SPACE input : {JCS_RGB, JCS_GRAYSCALE, JCS_CMYK})
        for (int orientation = 1; orientation <= 8; ++orientation)
            for (const bool little : {true, false}) {
                SCOPED_TRACE("colour space " + std::to_string(input) + ", orientation " + std::to_string(orientation) +
                             (little ? " II " : " MM ") + std::to_string(size.Height) + " rows");
                JpegPicture p = Pattern(size.Width, size.Height, input == JCS_CMYK ? JCS_RGB : input);
                if (input == JCS_CMYK) {  // the same samples read as inks
                    p.Input = p.Stored = JCS_CMYK;
                    Bytes inks;
                    for (std::size_t i = 0; i < p.Samples.size(); i += 3)
                        inks.insert(inks.end(), {p.Samples[i], p.Samples[i + 1], p.Samples[i + 2], 200});
                    p.Samples = inks;
                }
                // An XMP block first on some: the orientation is in the Exif block, wherever it is.
                if (orientation % 2) p.App1.push_back(xmp);
                p.App1.push_back(ExifWithOrientation(orientation, little));
                const Bytes file = WriteJpeg(p);
                MemoryPicture m;
                const Image ours = Decode(file, m);
                if (input == JCS_CMYK) {
                    // Compared with the picture decoded without its Exif block.
                    JpegPicture plain = p;
                    plain.App1.clear();
                    MemoryPicture stored;
                    EXPECT_TRUE(SameImage(Upright(Decode(WriteJpeg(plain), stored), orientation), ours));
                } else {
                    EXPECT_TRUE(SameImage(Upright(Reference(file, input), orientation), ours));
                }
                EXPECT_TRUE(m.PaddingIsZero());
                spi::PictureFormat format;
                ASSERT_EQ(spi::ReadJpegFormat(file.data(), file.size(), format), Result::Ok);
                EXPECT_EQ(format.Width, std::uint32_t(orientation >= 5 ? size.Height : size.Width));
                EXPECT_EQ(format.Height, std::uint32_t(orientation >= 5 ? size.Width : size.Height));
            }
}

TEST(JpegDecoder, ResolutionComesFromTheJfifHeader) {
    JpegPicture p = Pattern(8, 8, JCS_RGB);
    p.App1.push_back(ExifWithOrientation(6, true));
    const Bytes file = WriteJpeg(p);
    Bytes dpi = file, dpcm = file;
    // JFIF: units at 13, X density at 14, Y density at 16 (big-endian).
    ASSERT_EQ(file[6], 'J');
    dpi[13] = 1, dpi[14] = 0, dpi[15] = 200, dpi[16] = 1, dpi[17] = 44;    // 200 x 300 dpi
    dpcm[13] = 2, dpcm[14] = 0, dpcm[15] = 118, dpcm[16] = 0, dpcm[17] = 118;  // 118 dots/cm: 299 dpi
    spi::PictureFormat format;
    ASSERT_EQ(spi::ReadJpegFormat(dpi.data(), dpi.size(), format), Result::Ok);
    EXPECT_EQ(format.XDpi, 300);  // turned a quarter: the sides swap
    EXPECT_EQ(format.YDpi, 200);
    ASSERT_EQ(spi::ReadJpegFormat(dpcm.data(), dpcm.size(), format), Result::Ok);
    EXPECT_EQ(format.XDpi, 299);
}

TEST(JpegDecoder, OnlyAStartOfImageMarkerIsAccepted) {
    const struct {
        const char* Name;
        Bytes Data;
        bool Jpeg;
    } cases[] = {
        {"start and a marker", {0xFF, 0xD8, 0xFF}, true},
        {"start alone", {0xFF, 0xD8}, false},
        {"no marker after the start", {0xFF, 0xD8, 0x00, 0xE0}, false},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(spi::IsJpeg(c.Data.data(), c.Data.size()), c.Jpeg);
        if (c.Jpeg) continue;
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(spi::DecodeJpeg(c.Data.data(), c.Data.size(), m), Result::UnknownFormat);
        EXPECT_EQ(spi::ReadJpegFormat(c.Data.data(), c.Data.size(), format), Result::UnknownFormat);
    }
}

TEST(JpegDecoder, CutShortFilesKeepTheRowsReadAndWhitenTheRest) {
    JpegPicture baseline = Pattern(48, 64, JCS_RGB);
    JpegPicture turned = Pattern(48, 150, JCS_RGB);
    turned.App1.push_back(ExifWithOrientation(6, false));
    JpegPicture grey = Pattern(48, 64, JCS_GRAYSCALE);
    grey.App1.push_back(ExifWithOrientation(3, true));
    JpegPicture progressive = baseline;
    progressive.Progressive = true;
    const struct {
        const char* Name;
        const JpegPicture& Picture;
        int Orientation;
        double Keep;       // the part of the file kept
        std::size_t Drop;  // and the bytes dropped from that
        Result Expected;
    } cases[] = {
        {"in the header", baseline, 1, 0.1, 0, Result::BrokenData},
        {"half", baseline, 1, 0.5, 0, Result::Ok},
        {"end marker missing", baseline, 1, 1, 2, Result::Ok},
        {"turned a quarter, half", turned, 6, 0.5, 0, Result::Ok},
        {"grey turned half round, most", grey, 3, 0.8, 0, Result::Ok},
        {"progressive, most", progressive, 1, 0.8, 0, Result::BrokenData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes whole = WriteJpeg(c.Picture);
        Bytes file = whole;
        file.resize(static_cast<std::size_t>(double(file.size()) * c.Keep) - c.Drop);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeJpeg(file.data(), file.size(), m), c.Expected);
        if (c.Expected != Result::Ok) continue;
        // Turned back as stored: whole rows as the library decodes them, then white rows.
        const Image stored = Upright(AsImage(m), Inverse(c.Orientation));
        const Image reference = Reference(whole, c.Picture.Input == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB);
        ASSERT_EQ(stored.Width, reference.Width);
        ASSERT_EQ(stored.Height, reference.Height);
        const std::size_t row = std::size_t(stored.Width) * stored.Components;
        int y = 0;
        while (y < stored.Height && std::equal(stored.At(0, y), stored.At(0, y) + row, reference.At(0, y))) ++y;
        const int read = y;
        for (; y < stored.Height; ++y)
            ASSERT_TRUE(std::all_of(stored.At(0, y), stored.At(0, y) + row, [](std::uint8_t v) { return v == 0xFF; })) << y;
        if (c.Drop == 0) {
            EXPECT_GT(read, 0);
            EXPECT_LT(read, stored.Height);
        } else {
            EXPECT_EQ(read, stored.Height);
        }
        EXPECT_TRUE(m.PaddingIsZero());
    }
}

namespace {

// The offset of the first marker of this kind (0xFF, code), or the file's size.
std::size_t FindMarker(const Bytes& file, std::uint8_t code) {
    for (std::size_t at = 2; at + 4 <= file.size();) {
        if (file[at] != 0xFF) return file.size();
        if (file[at + 1] == code) return at;
        at += 2 + (std::size_t(file[at + 2]) << 8 | file[at + 3]);
    }
    return file.size();
}

// The file with its frame header changed: precision, height and width.
Bytes WithFrame(Bytes file, int precision, unsigned height, unsigned width) {
    std::size_t at = FindMarker(file, 0xC0);
    if (at == file.size()) at = FindMarker(file, 0xC2);
    file[at + 4] = static_cast<std::uint8_t>(precision);
    file[at + 5] = static_cast<std::uint8_t>(height >> 8), file[at + 6] = static_cast<std::uint8_t>(height);
    file[at + 7] = static_cast<std::uint8_t>(width >> 8), file[at + 8] = static_cast<std::uint8_t>(width);
    return file;
}

// A progressive scan script of far more scans than any encoder writes: every coefficient of every
// component on its own, refined bit by bit. Each scan carries data (at least its end-of-band runs).
std::vector<jpeg_scan_info> EndlessScans(int components = 3) {
    std::vector<jpeg_scan_info> scans;
    scans.push_back(components == 3 ? jpeg_scan_info{3, {0, 1, 2, 0}, 0, 0, 0, 0} : jpeg_scan_info{1, {0, 0, 0, 0}, 0, 0, 0, 0});
    for (int component = 0; component < components; ++component)
        for (int k = 1; k < 64; ++k) {
            scans.push_back(jpeg_scan_info{1, {component, 0, 0, 0}, k, k, 0, 10});
            for (int bit = 10; bit > 0; --bit) scans.push_back(jpeg_scan_info{1, {component, 0, 0, 0}, k, k, bit, bit - 1});
        }
    return scans;
}

// A real progressive picture of the given number of scans, each with data.
Bytes ManyScansJpeg(int width, int height, J_COLOR_SPACE input, std::size_t scans) {
    JpegPicture p = Pattern(width, height, input);
    p.Scans = EndlessScans(p.Components());
    p.Scans.resize(scans);
    return WriteJpeg(p);
}

// The file with the entropy-coded data of its last scan cut to the given part and its end marker
// after that: the data stops at a marker before the scan's blocks end, as in a damaged file.
Bytes LastScanCut(const Bytes& file, double keep) {
    std::size_t sos = 0;
    for (std::size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == 0xDA) sos = i;
    const std::size_t data = sos + 2 + (std::size_t(file[sos + 2]) << 8 | file[sos + 3]);
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(data + std::size_t(double(file.size() - 2 - data) * keep)));
    if (cut.back() == 0xFF) cut.pop_back();  // not half a marker
    cut.insert(cut.end(), {0xFF, 0xD9});
    return cut;
}

}  // namespace

TEST(JpegDecoder, DamagedHeadersAndPicturesTooLargeAreRefused) {
    const Bytes colour = WriteJpeg(Pattern(16, 16, JCS_RGB));
    const Bytes grey = WriteJpeg(Pattern(16, 16, JCS_GRAYSCALE));
    Bytes noTables = colour;
    noTables[FindMarker(noTables, 0xDB) + 1] = 0xEF;  // the quantisation tables become an APP15 block
    JpegPicture endless = Pattern(16, 16, JCS_RGB);
    endless.Scans = EndlessScans();
    ASSERT_GT(endless.Scans.size(), 2000u);
    const struct {
        const char* Name;
        Bytes Data;
        Result Format, Decode;
    } cases[] = {
        {"width 0", WithFrame(colour, 8, 16, 0), Result::BrokenData, Result::BrokenData},
        {"height 0", WithFrame(colour, 8, 0, 16), Result::BrokenData, Result::BrokenData},
        {"12-bit samples", WithFrame(colour, 12, 16, 16), Result::BrokenData, Result::BrokenData},
        {"65535 x 65535", WithFrame(colour, 8, 65535, 65535), Result::NoMemory, Result::NoMemory},
        {"65500 x 65500", WithFrame(colour, 8, 65500, 65500), Result::NoMemory, Result::NoMemory},
        {"grey beyond 512 MiB", WithFrame(grey, 8, 30000, 30000), Result::NoMemory, Result::NoMemory},
        {"no quantisation tables", noTables, Result::Ok, Result::BrokenData},
        {"thousands of scans", WriteJpeg(endless), Result::Ok, Result::BrokenData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        spi::PictureFormat format;
        EXPECT_EQ(spi::ReadJpegFormat(c.Data.data(), c.Data.size(), format), c.Format);
        MemoryPicture m;
        EXPECT_EQ(spi::DecodeJpeg(c.Data.data(), c.Data.size(), m), c.Decode);
    }
}

TEST(JpegDecoder, TheLargestPictureWithinTheBudgetIsMeasured) {
    // 65,500 x 2,732 at 24 bits is the tallest such picture within 512 MiB of rows.
    const Bytes colour = WriteJpeg(Pattern(16, 16, JCS_RGB));
    spi::PictureFormat format;
    Bytes file = WithFrame(colour, 8, 2732, 65500);
    EXPECT_EQ(spi::ReadJpegFormat(file.data(), file.size(), format), Result::Ok);
    file = WithFrame(colour, 8, 2733, 65500);
    EXPECT_EQ(spi::ReadJpegFormat(file.data(), file.size(), format), Result::NoMemory);
}

TEST(JpegDecoder, DamagedDataNeverLeavesBytesUnwritten) {
    // Flips bytes all through small files of several kinds: whatever comes back is an error, or a
    // picture whose every byte the decoder wrote (the same whatever the sink's memory held before).
    JpegPicture progressive = Pattern(19, 13, JCS_GRAYSCALE);
    progressive.Progressive = true;
    JpegPicture turned = Pattern(19, 13, JCS_RGB);
    turned.App1.push_back(ExifWithOrientation(7, true));
    JpegPicture cmyk = Pattern(19, 13, JCS_RGB);
    cmyk.Input = cmyk.Stored = JCS_CMYK;
    cmyk.Samples.resize(cmyk.Samples.size() / 3 * 4, 99);
    const Bytes files[] = {WriteJpeg(Pattern(19, 13, JCS_RGB)), WriteJpeg(progressive), WriteJpeg(turned), WriteJpeg(cmyk)};
    spitest::ExpectDamageNeverLeavesBytesUnwritten(
        std::vector<Bytes>(std::begin(files), std::end(files)), 2,
        [](const Bytes& file, spitest::MemoryPicture& picture) { return spi::DecodeJpeg(file.data(), file.size(), picture); });
}

TEST(JpegDecoder, AHundredScansAreReadAndAFileWithMoreIsRefused) {
    // Each scan makes the decoder go over the whole picture, whatever it adds.
    const struct {
        std::size_t Scans;
        Result Decode;
    } cases[] = {{100, Result::Ok}, {101, Result::BrokenData}, {1000, Result::BrokenData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Scans);
        const Bytes file = ManyScansJpeg(64, 48, JCS_RGB, c.Scans);
        MemoryPicture m;
        EXPECT_EQ(spi::DecodeJpeg(file.data(), file.size(), m), c.Decode);
        if (c.Decode == Result::Ok) {
            EXPECT_TRUE(SameImage(Reference(file, JCS_RGB), AsImage(m)));
        }
    }
}

TEST(JpegDecoder, ScansThatMakeUpMoreRowsThanTheyHaveAreRefusedDamagedOnesStillShow) {
    // Scans whose data stops at the next marker make the library make up every block they lack,
    // for each scan again: a file of a few bytes would cost as much as a real picture of its
    // size. Taking in a progressive file's scans may make up no more rows than the file really has
    // (and a band besides). A baseline scan, or a damaged last scan after real ones, costs one
    // pass at most and still shows as the library decodes it.
    JpegPicture baseline = Pattern(64, 48, JCS_RGB);
    JpegPicture progressive = baseline;
    progressive.Progressive = true;
    const struct {
        const char* Name;
        Bytes File;
        Result Decode;
    } cases[] = {
        {"a short scan, then 10 without data", EmptyScansJpeg(64, 48, 10), Result::BrokenData},
        {"a short scan, then 1 without data, tall", EmptyScansJpeg(16, 4096, 1), Result::BrokenData},
        {"a short scan of a tall picture", EmptyScansJpeg(16, 4096, 0), Result::BrokenData},
        {"a short scan of a small picture", EmptyScansJpeg(48, 48, 0), Result::Ok},
        {"a baseline scan cut at a marker", LastScanCut(WriteJpeg(baseline), 0.3), Result::Ok},
        {"a progressive file's last scan cut at a marker", LastScanCut(WriteJpeg(progressive), 0.3), Result::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeJpeg(c.File.data(), c.File.size(), m), c.Decode);
        if (c.Decode == Result::Ok) {
            EXPECT_TRUE(SameImage(Reference(c.File, m.Format.BitCount == 8 ? JCS_GRAYSCALE : JCS_RGB), AsImage(m)));
        }
    }
}

TEST(JpegDecoder, ProgressComesWhileTheScansAreTakenInAndAStopThereEndsTheDecoding) {
    // All 60 scans are taken in before the first row comes out: they make the first half.
    const Bytes file = ManyScansJpeg(16, 4096, JCS_GRAYSCALE, 60);
    MemoryPicture whole;
    ASSERT_EQ(spi::DecodeJpeg(file.data(), file.size(), whole), Result::Ok);
    ASSERT_EQ(whole.Reports.size(), 4096 / spi::BandRows + 1);
    EXPECT_EQ(whole.Reports[10], std::make_pair(10 * int(spi::BandRows), 4096));
    EXPECT_EQ(whole.Reports.back(), std::make_pair(4096, 4096));

    // Stopped at a report of the first half: no row had come out yet.
    MemoryPicture stopped(0xCD, 20);
    EXPECT_EQ(spi::DecodeJpeg(file.data(), file.size(), stopped), Result::Aborted);
    EXPECT_EQ(stopped.Reports.size(), 21u);
    EXPECT_TRUE(std::all_of(stopped.Bits.begin(), stopped.Bits.end(), [](std::uint8_t b) { return b == 0xCD; }));
}
