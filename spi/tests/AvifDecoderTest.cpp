// travif's decoder against libavif's own decode of files made by Debian's avifenc: the same
// library's whole-picture conversion to 8-bit R, G, B, A, cropped, turned and mirrored as the
// format defines and put over white. Lossless files are also held to the pixels they were made
// from, which checks the turning and mirroring without the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <avif/avif.h>

#include "MemoryPicture.h"
#include "ToolFiles.h"
#include "avif/AvifDecoder.h"

using namespace spitest;
using spi::Result;

namespace {

// Encodes generated patterns with avifenc, decodes them with ReadAvifFormat and DecodeAvif and
// compares the outcome with a reference picture. LibraryPicture builds that reference and fills a
// Geometry from the file; SourcePicture takes the same Geometry, so it has to run second. Both
// walk over the shown pixels and ask Geometry::Stored which stored pixel belongs there. The
// remaining tests cover animations, progress and stopping, and damaged files. A Case pairs
// avifenc's options with the pattern to feed it, and Lossless adds the comparison with the source
// pixels.
struct Case {
    const char* Name;
    int Width, Height;
    int ColourType, Depth;  // of the PNG avifenc reads
    const char* Options;    // avifenc's
    bool Lossless;
};

const Case Cases[] = {
    {"8-bit 4:2:0", 150, 140, PNG_COLOR_TYPE_RGB, 8, "-d 8 -y 420", false},
    {"large enough for dav1d's threads", 330, 250, PNG_COLOR_TYPE_RGB, 8, "-d 8 -y 420", false},
    {"10-bit 4:2:0 from 16-bit samples", 131, 67, PNG_COLOR_TYPE_RGB, 16, "-d 10 -y 420", false},
    {"10-bit 4:2:2", 97, 130, PNG_COLOR_TYPE_RGB, 8, "-d 10 -y 422", false},
    {"12-bit 4:4:4", 64, 65, PNG_COLOR_TYPE_RGB, 16, "-d 12 -y 444", false},
    {"monochrome", 80, 70, PNG_COLOR_TYPE_RGB, 8, "-y 400", false},
    {"8-bit with alpha", 90, 130, PNG_COLOR_TYPE_RGB_ALPHA, 8, "-d 8 -y 420", false},
    {"10-bit with alpha", 66, 66, PNG_COLOR_TYPE_RGB_ALPHA, 16, "-d 10 -y 444", false},
    {"a 2 x 2 grid", 160, 136, PNG_COLOR_TYPE_RGB, 8, "-y 420 --grid 2x2", false},
    {"clean aperture", 150, 140, PNG_COLOR_TYPE_RGB, 8, "-y 420 --crop 10,6,100,120", false},
    {"clean aperture at odd places", 90, 80, PNG_COLOR_TYPE_RGB, 8, "-l --crop 5,3,41,33", true},
    {"turned a quarter", 90, 70, PNG_COLOR_TYPE_RGB, 8, "-l --irot 1", true},
    {"turned a half", 90, 70, PNG_COLOR_TYPE_RGB, 8, "-l --irot 2", true},
    {"turned three quarters", 90, 70, PNG_COLOR_TYPE_RGB, 8, "-l --irot 3", true},
    {"mirrored top to bottom", 90, 70, PNG_COLOR_TYPE_RGB, 8, "-l --imir 0", true},
    {"mirrored left to right", 90, 70, PNG_COLOR_TYPE_RGB, 8, "-l --imir 1", true},
    {"cropped, turned and mirrored", 90, 70, PNG_COLOR_TYPE_RGB_ALPHA, 8, "-l --crop 4,2,60,50 --irot 3 --imir 1", true},
    {"turned 4:2:0", 150, 140, PNG_COLOR_TYPE_RGB, 8, "-y 420 --irot 1 --imir 0", false},
};

struct DecoderDeleter {
    void operator()(avifDecoder* d) const { avifDecoderDestroy(d); }
};

// The shown picture as 0xRRGGBB, top row first.
struct Shown {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    // Rows follow each other without padding: in a picture 70 wide, (3, 2) is element 2 * 70 + 3 =
    // 143. Callers keep x and y within the size.
    std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

// Where shown pixel (u, v) comes from in the stored picture, undoing the mirror, then the
// anticlockwise quarter turns, then the crop.
struct Geometry {
    avifCropRect Crop{};
    // Angle counts quarter turns, 0 to 3. Axis starts at -1 for no mirroring because 0 and 1 both
    // name a real axis.
    int Angle = 0, Axis = -1;
    // An odd number of quarter turns swaps the sides: a 60 x 50 crop is shown 50 wide and 60 high.
    int ShownWidth() const { return Angle % 2 ? int(Crop.height) : int(Crop.width); }
    int ShownHeight() const { return Angle % 2 ? int(Crop.width) : int(Crop.height); }
    // With a 60 x 50 crop at (4, 2), Angle 3 and Axis 1, shown (0, 0) first becomes u = 49, then x
    // = 0 and y = 50 - 1 - 49 = 0, and the crop's corner makes it stored (4, 2).
    void Stored(int u, int v, int& x, int& y) const {
        // The mirror is measured in the shown size, so it must be undone before the turn changes u
        // and v into crop coordinates.
        if (Axis == 0) v = ShownHeight() - 1 - v;  // top and bottom exchanged
        if (Axis == 1) u = ShownWidth() - 1 - u;   // left and right exchanged
        const int w = int(Crop.width), h = int(Crop.height);
        switch (Angle) {
        case 0: x = u, y = v; break;
        // One anticlockwise turn brings the right edge to the top: for a crop 90 wide, shown (0,
        // 0) is x = 89, y = 0.
        case 1: x = w - 1 - v, y = u; break;
        case 2: x = w - 1 - u, y = h - 1 - v; break;
        case 3: x = v, y = h - 1 - u; break;
        }
        x += int(Crop.x), y += int(Crop.y);
    }
};

// libavif's own decode of the whole picture, shown.
Shown LibraryPicture(const Bytes& file, Geometry& geometry) {
    std::unique_ptr<avifDecoder, DecoderDeleter> decoder(avifDecoderCreate());
    // Set before parsing, so that the reference decode does not refuse a file over one of the
    // library's optional strictness checks.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    // The library reads from these bytes without copying them, so the file must outlive the
    // decoder. EXPECT is used throughout because ASSERT needs a function returning void.
    EXPECT_EQ(avifDecoderSetIOMemory(decoder.get(), file.data(), file.size()), AVIF_RESULT_OK);
    EXPECT_EQ(avifDecoderParse(decoder.get()), AVIF_RESULT_OK);
    EXPECT_EQ(avifDecoderNextImage(decoder.get()), AVIF_RESULT_OK);
    // The image belongs to the decoder and is valid only as long as it lives.
    const avifImage& image = *decoder->image;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, &image);
    // Format and depth are chosen before the allocation, which sizes the rows from them.
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;
    EXPECT_EQ(avifRGBImageAllocatePixels(&rgb), AVIF_RESULT_OK);
    EXPECT_EQ(avifImageYUVToRGB(&image, &rgb), AVIF_RESULT_OK);
    // The conversion to RGB leaves cropping, turning and mirroring undone. Starting from the whole
    // picture lets files without a clean aperture take the same path.
    geometry.Crop = avifCropRect{0, 0, image.width, image.height};
    if (image.transformFlags & AVIF_TRANSFORM_CLAP) {
        EXPECT_TRUE(avifCropRectFromCleanApertureBox(&geometry.Crop, &image.clap, image.width, image.height, &decoder->diag));
    }
    if (image.transformFlags & AVIF_TRANSFORM_IROT) geometry.Angle = image.irot.angle;
    if (image.transformFlags & AVIF_TRANSFORM_IMIR) geometry.Axis = image.imir.axis;
    // The shown size depends on crop and angle, so the geometry has to be complete by here.
    Shown shown{geometry.ShownWidth(), geometry.ShownHeight(), {}};
    for (int v = 0; v < shown.Height; ++v)
        for (int u = 0; u < shown.Width; ++u) {
            int x = 0, y = 0;
            geometry.Stored(u, v, x, y);
            shown.Pixels.push_back(OverWhiteRgb(rgb.pixels + std::size_t(y) * rgb.rowBytes + 4 * std::size_t(x)));
        }
    // The library's pixels are not freed by the decoder; shown already holds its own composited
    // values.
    avifRGBImageFreePixels(&rgb);
    return shown;
}

// The pixels a lossless file was made from, shown.
Shown SourcePicture(const PngPicture& source, const Geometry& geometry) {
    Shown shown{geometry.ShownWidth(), geometry.ShownHeight(), {}};
    for (int v = 0; v < shown.Height; ++v)
        for (int u = 0; u < shown.Width; ++u) {
            int x = 0, y = 0;
            geometry.Stored(u, v, x, y);
            // Alpha starts opaque, so a three-channel source keeps 255 and only a four-channel one
            // replaces it.
            std::uint8_t rgba[4] = {0, 0, 0, 255};
            for (int c = 0; c < source.Channels(); ++c) rgba[c] = static_cast<std::uint8_t>(source.At(x, y, c));
            shown.Pixels.push_back(OverWhiteRgb(rgba));
        }
    return shown;
}

// Every pixel within one level in each channel.
::testing::AssertionResult WithinOneLevel(const MemoryPicture& m, const Shown& expected) {
    // Sizes are compared first, since the loops below index both pictures by the expected size.
    if (m.Format.Width != std::uint32_t(expected.Width) || m.Format.Height != std::uint32_t(expected.Height))
        return ::testing::AssertionFailure() << "size " << m.Format.Width << " x " << m.Format.Height << ", expected "
                                             << expected.Width << " x " << expected.Height;
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                // Channels are compared one by one because whole values mislead: 0x000100 and
                // 0x0000FF differ by 1 as numbers but by 255 in blue.
                const int got = int(m.Rgb(x, y) >> shift & 0xFF), want = int(expected.At(x, y) >> shift & 0xFF);
                if (std::abs(got - want) > 1)
                    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << std::hex
                                                         << m.Rgb(x, y) << ", expected " << expected.At(x, y);
            }
    return ::testing::AssertionSuccess();
}

class AvifFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test's body from running.
        if (!HasTool("avifenc")) GTEST_SKIP() << "avifenc (libavif-bin) is not installed";
    }
    // avifenc's file of the picture (or of several as an animation).
    Bytes Encode(const std::vector<PngPicture>& frames, const std::string& options) {
        std::string inputs;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Numbered in the order given, so frames[0] is the animation's first frame.
            const std::string name = folder_.Path("in" + std::to_string(i) + ".png");
            WriteBytes(name, WritePng(frames[i]));
            inputs += " '" + name + "'";
        }
        // Each call writes the same output name, so the bytes are read back before returning and a
        // later call can replace the file.
        const std::string out = folder_.Path("out.avif");
        EXPECT_TRUE(RunTool("avifenc -s 10 -j 1 " + options + inputs + " '" + out + "'")) << options;
        return ReadBytes(out);
    }
    ToolFolder folder_;
};

}  // namespace

TEST_F(AvifFiles, EachKindShowsWhatLibavifShows) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        const PngPicture source = PatternPng(c.Width, c.Height, c.ColourType, c.Depth);
        const Bytes file = Encode({source}, c.Options);
        ASSERT_TRUE(spi::IsAvif(file.data(), file.size()));
        Geometry geometry;
        // Fills geometry, which the lossless check below relies on.
        const Shown library = LibraryPicture(file, geometry);
        if (c.Lossless) {
            // Exact equality, unlike the decoder's check: if the crop, turn or mirror were mapped
            // wrongly here, the reference would differ from the source pixels.
            EXPECT_EQ(library.Pixels, SourcePicture(source, geometry).Pixels) << "the reference itself";
        }

        spi::PictureFormat format;
        ASSERT_EQ(spi::ReadAvifFormat(file.data(), file.size(), format), Result::Ok);
        // The format must already give the shown size: a 90 x 70 picture turned a quarter reports
        // 70 x 90.
        EXPECT_EQ(format.Width, std::uint32_t(library.Width));
        EXPECT_EQ(format.Height, std::uint32_t(library.Height));
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeAvif(file.data(), file.size(), m), Result::Ok);
        // Holds for the monochrome and alpha cases too.
        EXPECT_EQ(m.Format.BitCount, 24);
        EXPECT_TRUE(WithinOneLevel(m, library));
        EXPECT_TRUE(m.PaddingIsZero());
    }
}

TEST_F(AvifFiles, AnAnimationShowsItsFirstFrame) {
    const PngPicture first = PatternPng(64, 48, PNG_COLOR_TYPE_RGB, 8);
    PngPicture second = first;
    // The same size but with the samples in reverse order, so that showing the second frame would
    // fail on pixels rather than on size.
    std::reverse(second.Samples.begin(), second.Samples.end());
    const Bytes file = Encode({first, second}, "-l");
    MemoryPicture m;
    ASSERT_EQ(spi::DecodeAvif(file.data(), file.size(), m), Result::Ok);
    // This geometry is written by hand: the full 64 x 48 crop, with the defaults meaning no turn
    // and no mirror.
    EXPECT_TRUE(WithinOneLevel(m, SourcePicture(first, Geometry{avifCropRect{0, 0, 64, 48}})));
}

TEST_F(AvifFiles, ProgressComesByBandsAndAStopEndsTheDecode) {
    const Bytes file = Encode({PatternPng(40, 200, PNG_COLOR_TYPE_RGB, 8)}, "-y 420");
    MemoryPicture all;
    ASSERT_EQ(spi::DecodeAvif(file.data(), file.size(), all), Result::Ok);
    // At least four reports means something comes between the first, at 0, and the last, at 200.
    ASSERT_GE(all.Reports.size(), 4u);
    EXPECT_EQ(all.Reports.front(), std::make_pair(0, 200));
    EXPECT_EQ(all.Reports.back(), std::make_pair(200, 200));
    MemoryPicture stopped(0xCD, 1);
    EXPECT_EQ(spi::DecodeAvif(file.data(), file.size(), stopped), Result::Aborted);
    // Two reports are fewer than the four the full run must give, so the decode really ended
    // early.
    EXPECT_EQ(stopped.Reports.size(), 2u);
}

TEST_F(AvifFiles, DamagedAndHostileFilesFailWithoutRows) {
    const Bytes file = Encode({PatternPng(64, 64, PNG_COLOR_TYPE_RGB, 8)}, "-y 420");
    // The stored size made 60000 x 60000 among them: refused before anything that size is allocated.
    for (const DamagedFile& d : DamagedBoxFiles(file)) {
        SCOPED_TRACE(d.Name);
        MemoryPicture m;
        // Which error comes back is left open; only Ok is wrong.
        EXPECT_NE(spi::DecodeAvif(d.Data.data(), d.Data.size(), m), Result::Ok);
        // No rows may have been handed out by the time of the failure. At 24 bits, 60000 x 60000
        // pixels would take 10.8 billion bytes.
        EXPECT_TRUE(m.Bits.empty());
    }
}
