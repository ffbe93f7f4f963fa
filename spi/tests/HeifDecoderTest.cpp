// trheif's decoder against libheif's own decode of files made by Debian's heif-enc (x265), and
// against Debian's heif-convert (its libheif and libde265 of other versions) where their
// pictures agree.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include <libheif/heif.h>

#include "MemoryPicture.h"
#include "ToolFiles.h"
#include "heif/HeifDecoder.h"

using namespace spitest;
using spi::Result;

namespace {

// One row of the table that EachKindShowsWhatLibheifShows runs through. Only the tolerance towards
// heif-convert varies by row; the one towards libheif is fixed at 1 in the test.
struct Case {
    const char* Name;
    int Width, Height;
    int ColourType, Depth;  // of the PNG heif-enc reads
    const char* Options;    // heif-enc's
    int Debian;             // the largest difference from heif-convert's picture
};

// The rows vary size, alpha, sample depth and chroma. The sides 67 and 33 do not halve evenly,
// which matters where chroma is stored at half size.
const Case Cases[] = {
    {"8-bit 4:2:0", 150, 140, PNG_COLOR_TYPE_RGB, 8, "-q 90", 1},
    {"odd sides", 67, 33, PNG_COLOR_TYPE_RGB, 8, "-q 80", 1},
    {"with alpha", 90, 130, PNG_COLOR_TYPE_RGB_ALPHA, 8, "-q 90", 1},
    // heif-convert writes 10-bit pictures as 16-bit PNG, converted to RGB at full depth: rounded
    // twice by the time the test has 8 bits.
    {"10-bit from 16-bit samples", 96, 80, PNG_COLOR_TYPE_RGB, 16, "-q 90 -b 10", 2},
    {"lossless 4:4:4", 64, 72, PNG_COLOR_TYPE_RGB, 8, "-L -p chroma=444", 1},
};

// Lets unique_ptr free the context when LibraryPicture returns. The handle, the image and the
// options are plain pointers there and are released by hand.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};

// libheif's own decode of the primary picture to 8-bit R, G, B, A, put over white.
std::vector<std::uint32_t> LibraryPicture(const Bytes& file, int& width, int& height) {
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    // The context reads from the caller's bytes instead of its own copy, so file must outlive it;
    // here the context ends with the function.
    EXPECT_EQ(heif_context_read_from_memory_without_copy(context.get(), file.data(), file.size(), nullptr).code,
              heif_error_Ok);
    heif_image_handle* handle = nullptr;
    EXPECT_EQ(heif_context_get_primary_image_handle(context.get(), &handle).code, heif_error_Ok);
    heif_decoding_options* options = heif_decoding_options_alloc();
    // Brings the 10-bit case down to 8 bits a channel, so that each pixel is the four bytes the
    // loop below steps over.
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    EXPECT_EQ(heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options).code,
              heif_error_Ok);
    heif_decoding_options_free(options);
    // Rows may be padded, so each is found by stride and not by 4 * width.
    size_t stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly2(image, heif_channel_interleaved, &stride);
    width = heif_image_get_width(image, heif_channel_interleaved);
    height = heif_image_get_height(image, heif_channel_interleaved);
    std::vector<std::uint32_t> shown;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) shown.push_back(OverWhiteRgb(pixels + y * stride + 4 * x));
    // The pixels pointer leads into the image, so the release has to wait until the loop has
    // copied everything out.
    heif_image_release(image);
    heif_image_handle_release(handle);
    return shown;
}

// The largest difference of a channel between the decoded picture and the expected one.
int LargestDifference(const MemoryPicture& m, const std::vector<std::uint32_t>& expected) {
    // Compares the three low bytes of each packed pixel and keeps the worst: 0x102030 against
    // 0x10222F differs by 0, 2 and 1, giving 2. The top byte is ignored.
    int largest = 0;
    for (std::uint32_t y = 0; y < m.Format.Height; ++y)
        for (std::uint32_t x = 0; x < m.Format.Width; ++x)
            for (int shift = 0; shift < 24; shift += 8) {
                const int got = int(m.Rgb(int(x), int(y)) >> shift & 0xFF);
                // Indexed by the decoded picture's width, so expected must hold rows of that same
                // width and at least as many of them.
                const int want = int(expected[std::size_t(y) * m.Format.Width + x] >> shift & 0xFF);
                largest = std::max(largest, std::abs(got - want));
            }
    return largest;
}

// Gives each test its own folder and an encoder from PNG to HEIC. Googletest builds a new fixture
// object for each test, so files are shared only between Encode calls of one test.
class HeifFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so a machine without the tool
        // reports skipped tests, not failed ones.
        if (!HasTool("heif-enc")) GTEST_SKIP() << "heif-enc (libheif-examples) is not installed";
    }
    // Uses the same two file names on each call, so a later call replaces the earlier picture.
    // out.heic stays behind, and the heif-convert step reads it from there.
    Bytes Encode(const PngPicture& picture, const std::string& options) {
        WriteBytes(folder_.Path("in.png"), WritePng(picture));
        // EXPECT and not ASSERT, since googletest's fatal checks can only be used in functions
        // that return void.
        EXPECT_TRUE(RunTool("heif-enc " + options + " '" + folder_.Path("in.png") + "' -o '" + folder_.Path("out.heic") + "'"))
            << options;
        return ReadBytes(folder_.Path("out.heic"));
    }
    ToolFolder folder_;
};

}  // namespace

// Each case is encoded once and that one file is decoded up to three ways: by libheif, by
// DecodeHeif and, where installed, by heif-convert.
TEST_F(HeifFiles, EachKindShowsWhatLibheifShows) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = Encode(PatternPng(c.Width, c.Height, c.ColourType, c.Depth), c.Options);
        ASSERT_TRUE(spi::IsHeif(file.data(), file.size()));
        int width = 0, height = 0;
        const std::vector<std::uint32_t> library = LibraryPicture(file, width, height);
        spi::PictureFormat format;
        // The format is read on its own before any decode and held against the size of the source
        // PNG, not against libheif's answer.
        ASSERT_EQ(spi::ReadHeifFormat(file.data(), file.size(), format), Result::Ok);
        EXPECT_EQ(format.Width, std::uint32_t(c.Width));
        EXPECT_EQ(format.Height, std::uint32_t(c.Height));
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeHeif(file.data(), file.size(), m), Result::Ok);
        // Fatal, because LargestDifference uses these sizes to index into libheif's pixels.
        ASSERT_EQ(m.Format.Width, std::uint32_t(width));
        ASSERT_EQ(m.Format.Height, std::uint32_t(height));
        EXPECT_LE(LargestDifference(m, library), 1);
        EXPECT_TRUE(m.PaddingIsZero());

        // Debian's own decoder, of other versions, as a second opinion.
        if (!HasTool("heif-convert")) continue;
        // Takes the out.heic that Encode wrote in this round of the loop, so it must run before
        // the next case is encoded.
        ASSERT_TRUE(RunTool("heif-convert '" + folder_.Path("out.heic") + "' '" + folder_.Path("debian.png") + "'"));
        const std::optional<RgbaPicture> debian = ReadPngFile(folder_.Path("debian.png"));
        ASSERT_TRUE(debian);
        std::vector<std::uint32_t> theirs;
        for (int y = 0; y < debian->Height; ++y)
            for (int x = 0; x < debian->Width; ++x) theirs.push_back(OverWhiteRgb(debian->At(x, y)));
        EXPECT_LE(LargestDifference(m, theirs), c.Debian) << "beside heif-convert";
    }
}

TEST_F(HeifFiles, ProgressAndAStop) {
    const Bytes file = Encode(PatternPng(64, 96, PNG_COLOR_TYPE_RGB, 8), "-q 50");
    MemoryPicture all;
    ASSERT_EQ(spi::DecodeHeif(file.data(), file.size(), all), Result::Ok);
    // Fatal, because front and back need entries to read; two is the least that can hold both a
    // start and an end report.
    ASSERT_GE(all.Reports.size(), 2u);
    // Reports pair the progress with a total, and the total is the height: the picture is 64 wide
    // and 96 high, so they run from (0, 96) to (96, 96).
    EXPECT_EQ(all.Reports.front(), std::make_pair(0, 96));
    EXPECT_EQ(all.Reports.back(), std::make_pair(96, 96));
    MemoryPicture stopped(0xCD, 0);
    // A stop has a result of its own, and the picture must be left without any rows.
    EXPECT_EQ(spi::DecodeHeif(file.data(), file.size(), stopped), Result::Aborted);
    EXPECT_TRUE(stopped.Bits.empty());
}

TEST_F(HeifFiles, DamagedAndHostileFilesFailWithoutRows) {
    const Bytes file = Encode(PatternPng(64, 64, PNG_COLOR_TYPE_RGB, 8), "-q 50");
    // The stored size made 60000 x 60000 among them: refused before anything that size is allocated.
    for (const DamagedFile& d : DamagedBoxFiles(file)) {
        SCOPED_TRACE(d.Name);
        MemoryPicture m;
        // Any result but Ok will do, as the kind of failure may differ with the damage. The check
        // below adds that no rows came out before it.
        EXPECT_NE(spi::DecodeHeif(d.Data.data(), d.Data.size(), m), Result::Ok);
        EXPECT_TRUE(m.Bits.empty());
    }
}

TEST(HeifBrands, HevcBrandsAndPlainHeifAreTakenAvifIsLeft) {
    // Builds the start of a file: a box of size, type, major brand, four zero bytes and the
    // compatible brands.
    const auto ftyp = [](const char* major, std::vector<const char*> compatible) {
        Bytes box = {0, 0, 0, 0, 'f', 't', 'y', 'p'};
        box.insert(box.end(), major, major + 4);
        box.insert(box.end(), {0, 0, 0, 0});
        for (const char* brand : compatible) box.insert(box.end(), brand, brand + 4);
        // Set once the brands are in, and before the padding, so the zeros up to 64 bytes lie
        // outside the box. One byte is enough for these short lists: two compatible brands make
        // 24.
        box[3] = static_cast<std::uint8_t>(box.size());
        box.resize(64, 0);
        return box;
    };
    // The pairs to watch are those with mif1 as major brand: alone or beside heic it is taken, but
    // avif among the compatible brands turns it down.
    const struct {
        Bytes File;
        bool Heif;
    } cases[] = {
        {ftyp("heic", {"mif1", "heic"}), true},  {ftyp("mif1", {"mif1", "heic"}), true},
        {ftyp("heix", {}), true},                {ftyp("mif1", {"mif1"}), true},
        {ftyp("avif", {"mif1", "avif"}), false}, {ftyp("mif1", {"mif1", "avif"}), false},
        {ftyp("isom", {"mp41"}), false},
    };
    for (const auto& c : cases) {
        // Bytes 8 to 11 are the major brand, which names the case in a failure message.
        SCOPED_TRACE(std::string(c.File.begin() + 8, c.File.begin() + 12));
        EXPECT_EQ(spi::IsHeif(c.File.data(), c.File.size()), c.Heif);
    }
}
