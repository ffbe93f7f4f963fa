#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "BitmapTestSupport.h"
#include "JpegFiles.h"
#include "base/Exception.h"
#include "core/JpegErrorManager.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegDcPicture.h"
#include "graphics/JpegReader.h"

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;
using graphics::jpegdc::Frame;
using jpegfiles::Bytes;
using jpegfiles::Options;
using Samples = std::vector<int>;

constexpr int Width = 203, Height = 117;  // partial blocks and MCUs on both sides

// Shading, fine detail and colour that changes from block to block.
int Busy(int x, int y, int c) {
    const double shade = 128 + 90 * std::sin(x / (9.0 + 4 * c)) * std::cos(y / 7.0);
    const double detail = 20 * std::sin((3 * x + (c + 1) * y) / 2.0);
    return std::clamp(static_cast<int>(shade + detail), 0, 255);
}

// Fine detail in the brightness, colour that changes slowly.
int SlowColour(int x, int y, int c) {
    const double shade = 128 + 60 * std::sin((x + 40 * c) / 45.0) * std::cos((y - 20 * c) / 38.0);
    const double detail = 25 * std::sin((3 * x + y) / 2.0);
    return std::clamp(static_cast<int>(shade + detail), 0, 255);
}

// A copy of `value` with `change` made to it.
template <typename T, typename Change>
T Changed(T value, Change change) {
    change(value);
    return value;
}

Bytes File(const Options& o, int width = Width, int height = Height, int (*sample)(int, int, int) = Busy) {
    return jpegfiles::Compress(width, height, o, sample);
}

Options Grey() {
    Options o;
    o.Input = JCS_GRAYSCALE;
    o.H = o.V = 1;
    return o;
}

Options Sampled(int h, int v) {
    Options o;
    o.H = h;
    o.V = v;
    return o;
}

// ---- The library, reading a file held in memory --------------------------------------------------
// Errors jump back; warnings (damaged data the library steps over) are quiet.

struct Library {
    jpeg_decompress_struct cinfo;
    core::JpegErrorManager err;
};

void Quietly(Library& l) {
    l.cinfo.err = core::InstallJpegErrorManager(l.err);
}

// The frame libjpeg's header reader finds and where the scan's data start. Holds nothing with
// a destructor: the library may jump out.
bool ReadHeader(const Bytes& file, std::optional<Frame>& frame, std::size_t& dataStart) {
    Library l;
    Quietly(l);
    if (setjmp(l.err.Jump)) {
        jpeg_destroy_decompress(&l.cinfo);
        return false;
    }
    jpeg_create_decompress(&l.cinfo);
    jpeg_mem_src(&l.cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&l.cinfo, TRUE);
    frame = graphics::jpegdc::FrameOf(l.cinfo);
    dataStart = static_cast<std::size_t>(l.cinfo.src->next_input_byte - file.data());
    jpeg_destroy_decompress(&l.cinfo);
    return true;
}

// Samples top-down, R, G, B per pixel (one per pixel for grey); the size in width, height.
bool LibraryDecode(const Bytes& file, bool eighth, Samples& samples, int& width, int& height) {
    Library l;
    Quietly(l);
    if (setjmp(l.err.Jump)) {
        jpeg_destroy_decompress(&l.cinfo);
        return false;
    }
    jpeg_create_decompress(&l.cinfo);
    jpeg_mem_src(&l.cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&l.cinfo, TRUE);
    if (l.cinfo.jpeg_color_space != JCS_GRAYSCALE) l.cinfo.out_color_space = JCS_RGB;
    if (eighth) {  // as the preview asks for it
        l.cinfo.scale_num = 1;
        l.cinfo.scale_denom = 8;
        l.cinfo.do_fancy_upsampling = FALSE;
    }
    jpeg_start_decompress(&l.cinfo);
    width = static_cast<int>(l.cinfo.output_width);
    height = static_cast<int>(l.cinfo.output_height);
    const int channels = l.cinfo.output_components;
    samples.assign(static_cast<std::size_t>(width) * height * channels, 0);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * channels);
    while (l.cinfo.output_scanline < l.cinfo.output_height) {
        const std::size_t y = l.cinfo.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&l.cinfo, rows, 1);
        std::copy(row.begin(), row.end(), samples.begin() + static_cast<std::ptrdiff_t>(y * row.size()));
    }
    jpeg_finish_decompress(&l.cinfo);
    jpeg_destroy_decompress(&l.cinfo);
    return true;
}

struct Picture {
    int Width = 0, Height = 0, Channels = 0;
    Samples Values;
    int At(int x, int y, int c) const { return Values[static_cast<std::size_t>((y * Width + x) * Channels + c)]; }
};

Picture LibraryPicture(const Bytes& file, bool eighth) {
    Picture p;
    EXPECT_TRUE(LibraryDecode(file, eighth, p.Values, p.Width, p.Height));
    if (p.Width && p.Height) p.Channels = static_cast<int>(p.Values.size() / (std::size_t(p.Width) * p.Height));
    return p;
}

// A bitmap's pixels as the library gives them: grey levels for an 8-bit grey picture.
Picture PictureOf(const TBitmap& bitmap) {
    Picture p{bitmap.Width(), bitmap.Height(), bitmap.Format() == PixelFormat::pf8bit ? 1 : 3, {}};
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const graphics::TColor c = bitmap.Pixel(x, y);
            if (p.Channels == 1) {
                p.Values.push_back(graphics::GetR(c));
            } else {
                p.Values.insert(p.Values.end(), {graphics::GetR(c), graphics::GetG(c), graphics::GetB(c)});
            }
        }
    return p;
}

std::optional<TBitmap> DcPicture(const Bytes& file) {
    std::optional<Frame> frame;
    std::size_t start = 0;
    if (!ReadHeader(file, frame, start) || !frame) return std::nullopt;
    TBitmap picture;
    if (!graphics::jpegdc::ReadDcPicture(*frame, file.data() + start, file.size() - start, picture))
        return std::nullopt;
    return picture;
}

TBitmap Preview(const Bytes& file) {
    TBitmap picture;
    graphics::ReadJpegPreview(file.data(), file.size(), 1, 1, picture);  // an eighth covers any box this small
    return picture;
}

// The sizes agree and no sample differs by more than `worst`, nor all of them on average by
// more than `mean`.
testing::AssertionResult Within(const Picture& got, const Picture& want, int worst, double mean = 0) {
    if (got.Width != want.Width || got.Height != want.Height || got.Channels != want.Channels)
        return testing::AssertionFailure() << got.Width << "x" << got.Height << "x" << got.Channels << " is not "
                                           << want.Width << "x" << want.Height << "x" << want.Channels;
    int largest = 0;
    double total = 0;
    std::size_t at = 0;
    for (std::size_t i = 0; i < got.Values.size(); ++i) {
        const int difference = std::abs(got.Values[i] - want.Values[i]);
        total += difference;
        if (difference > largest) largest = difference, at = i;
    }
    const double average = got.Values.empty() ? 0 : total / static_cast<double>(got.Values.size());
    if (largest <= worst && average <= mean) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sample " << at << " is " << got.Values[at] << " not " << want.Values[at]
                                       << "; on average " << average << " apart";
}

// Each 8 x 8 block's mean of a full-size picture (of the pixels it holds at the edges).
Picture BlockMeans(const Picture& full) {
    Picture p{(full.Width + 7) / 8, (full.Height + 7) / 8, full.Channels, {}};
    for (int by = 0; by < p.Height; ++by)
        for (int bx = 0; bx < p.Width; ++bx)
            for (int c = 0; c < p.Channels; ++c) {
                int sum = 0, count = 0;
                for (int y = by * 8; y < std::min(by * 8 + 8, full.Height); ++y)
                    for (int x = bx * 8; x < std::min(bx * 8 + 8, full.Width); ++x, ++count) sum += full.At(x, y, c);
                p.Values.push_back((sum + count / 2) / count);
            }
    return p;
}

// The file with its first component's quantisation table number changed in the frame header
// (after the marker, length, precision, height, width, count, the component's id and sampling).
Bytes WithQuantTable(Bytes file, std::uint8_t number) {
    const Bytes frameMarker{0xFF, 0xC0};
    const auto at = std::search(file.begin(), file.end(), frameMarker.begin(), frameMarker.end());
    EXPECT_NE(at, file.end());
    at[2 + 2 + 1 + 2 + 2 + 1 + 2] = number;
    return file;
}

}  // namespace

// Where the library decodes every component at an eighth from its DC coefficient alone (grey,
// and colour that no component shares between two eighth-size pixels both ways), the preview's
// picture is exactly the library's.
TEST(JpegDcPicture, EqualsTheLibrarysEighthScaleDecode) {
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"grey", File(Grey())},
        {"grey, a restart marker every 5 blocks", File(Changed(Grey(), [](Options& o) { o.RestartInterval = 5; }))},
        {"4:4:4", File(Sampled(1, 1))},
        {"4:2:2", File(Sampled(2, 1))},
        {"4:4:0", File(Sampled(1, 2))},
        {"4:1:1", File(Sampled(4, 1))},
        {"4:2:2, a restart marker every MCU", File(Changed(Sampled(2, 1), [](Options& o) { o.RestartInterval = 1; }))},
        {"4:4:4, tables made for the picture", File(Changed(Sampled(1, 1), [](Options& o) { o.OptimizedTables = true; }))},
        {"4:4:4, quality 100: long codes and big magnitudes",
         File(Changed(Sampled(1, 1), [](Options& o) { o.Quality = 100; }))},
        {"4:4:4, quality 5", File(Changed(Sampled(1, 1), [](Options& o) { o.Quality = 5; }))},
        {"grey, 1 x 1", File(Grey(), 1, 1)},
        {"4:4:4, one block", File(Sampled(1, 1), 8, 8)},
        {"4:2:2, 17 x 9", File(Sampled(2, 1), 17, 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TBitmap> dc = DcPicture(c.File);
        ASSERT_TRUE(dc);
        const bool grey = std::string(c.Name).starts_with("grey");
        EXPECT_EQ(dc->Format(), grey ? PixelFormat::pf8bit : PixelFormat::pf24bit);
        if (grey) {
            ASSERT_EQ(dc->Palette().size(), 256u);
            EXPECT_EQ(dc->Palette()[200], (graphics::RGBQuad{200, 200, 200, 0}));
        }
        EXPECT_TRUE(Within(PictureOf(*dc), LibraryPicture(c.File, true), 0));
        EXPECT_TRUE(Within(PictureOf(Preview(c.File)), PictureOf(*dc), 0));
    }
}

// Colour shared by 2 x 2 eighth-size pixels is the mean of all four: the library's eighth-scale
// decode also uses some of the colour's AC coefficients there, so the two differ a little. Both
// stay close to the full picture scaled down.
TEST(JpegDcPicture, ColourSharedBothWaysIsTheMeanOfItsBlock) {
    for (const unsigned restart : {0u, 3u}) {
        SCOPED_TRACE("restart interval " + std::to_string(restart));
        Options o = Sampled(2, 2);
        o.RestartInterval = restart;
        const Bytes file = File(o, Width, Height, SlowColour);
        const std::optional<TBitmap> dc = DcPicture(file);
        ASSERT_TRUE(dc);
        const Picture shown = PictureOf(*dc);
        // Up to 12 at the right edge, where the shared colour's block holds the encoder's padding.
        EXPECT_TRUE(Within(shown, BlockMeans(LibraryPicture(file, false)), 12, 2.5));
        EXPECT_TRUE(Within(shown, LibraryPicture(file, true), 12, 2.5));
        // The reader takes this way for such files.
        EXPECT_TRUE(Within(PictureOf(Preview(file)), shown, 0));
    }
}

// Damage is for the library, which steps over it in its own way: the preview shows what it
// makes of the file.
TEST(JpegDcPicture, DamagedDataIsLeftToTheLibrary) {
    Options o = Sampled(2, 2);
    o.RestartInterval = 2;
    const Bytes good = File(o);
    std::optional<Frame> frame;
    std::size_t start = 0;
    ASSERT_TRUE(ReadHeader(good, frame, start));
    const std::size_t middle = (start + good.size()) / 2;
    const Bytes firstRestart{0xFF, 0xD0};
    const std::size_t restart = static_cast<std::size_t>(
        std::search(good.begin() + static_cast<std::ptrdiff_t>(start), good.end(), firstRestart.begin(),
                    firstRestart.end()) -
        good.begin());
    ASSERT_LT(restart, good.size());
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"cut in the middle of the scan", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(middle))},
        {"an end marker in the middle of the scan", Changed(good, [&](Bytes& f) {
             f.resize(middle);
             f.insert(f.end(), {0xFF, 0xD9});
         })},
        {"64 one-bits, which start no code", Changed(good, [&](Bytes& f) {
             for (int i = 0; i < 8; ++i) f.insert(f.begin() + static_cast<std::ptrdiff_t>(middle), {0xFF, 0x00});
         })},
        {"a restart marker out of turn", Changed(good, [&](Bytes& f) { f[restart + 1] = 0xD3; })},
        {"a restart marker missing", Changed(good, [&](Bytes& f) {
             const auto at = f.begin() + static_cast<std::ptrdiff_t>(restart);
             f.erase(at, at + 2);
         })},
        {"a stray byte before a restart marker",
         Changed(good, [&](Bytes& f) { f.insert(f.begin() + static_cast<std::ptrdiff_t>(restart), 0x12); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap untouched(PixelFormat::pf8bit);
        untouched.SetSize(3, 2);
        untouched.Scanline(1)[2] = 0x5A;
        EXPECT_FALSE(graphics::jpegdc::ReadDcPicture(*frame, c.File.data() + start, c.File.size() - start, untouched));
        EXPECT_EQ(untouched.Width(), 3);
        EXPECT_EQ(untouched.Scanline(1)[2], 0x5A);
        // A file that simply ends is no picture to the reader; the rest show what the library
        // makes of them.
        if (c.File.size() == middle) {
            EXPECT_THROW(Preview(c.File), base::Exception);
        } else {
            EXPECT_TRUE(Within(PictureOf(Preview(c.File)), LibraryPicture(c.File, true), 0));
        }
    }
}

// Files of kinds the DC reading does not take still preview through the library.
TEST(JpegDcPicture, OtherKindsOfFileHaveNoFrameAndPreviewThroughTheLibrary) {
    Options progressive = Sampled(2, 2), arithmetic = Sampled(2, 2), rgb = Sampled(1, 1), cmyk = Sampled(1, 1);
    progressive.Progressive = true;
    arithmetic.Arithmetic = true;
    rgb.Stored = JCS_RGB;
    cmyk.Input = JCS_CMYK;
    const struct {
        const char* Name;
        Bytes File;
        bool Previews;
    } cases[] = {
        {"progressive", File(progressive), true},
        {"arithmetic coding", File(arithmetic), true},
        {"stored as RGB", File(rgb), true},
        {"CMYK", File(cmyk), false},
        {"a quantisation table numbered past the four there are", WithQuantTable(File(Sampled(1, 1)), 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<Frame> frame;
        std::size_t start = 0;
        ASSERT_TRUE(ReadHeader(c.File, frame, start));
        EXPECT_FALSE(frame);
        if (c.Previews) {
            EXPECT_TRUE(Within(PictureOf(Preview(c.File)), LibraryPicture(c.File, true), 0));
        }
    }
}

// Tables and frames no file should hold fail before anything is decoded or allocated.
TEST(JpegDcPicture, HostileFramesAndTablesAreRefused) {
    std::optional<Frame> read;
    std::size_t start = 0;
    const Bytes file = File(Sampled(2, 2));
    ASSERT_TRUE(ReadHeader(file, read, start));
    ASSERT_TRUE(read);
    const Frame good = *read;
    const struct {
        const char* Name;
        Frame Changed;
    } cases[] = {
        {"an all-ones code", Changed(good, [](Frame& f) {
             f.Components[0].Dc.Counts = {};
             f.Components[0].Dc.Counts[1] = 2;  // codes 0 and 1
         })},
        {"more codes of a length than it has room for", Changed(good, [](Frame& f) {
             f.Components[1].Ac.Counts = {};
             f.Components[1].Ac.Counts[2] = 5;
         })},
        {"a DC size past 15", Changed(good, [](Frame& f) { f.Components[2].Dc.Symbols[0] = 16; })},
        {"more than ten blocks in an MCU", Changed(good, [](Frame& f) { f.Components[0].H = f.Components[0].V = 3; })},
        {"colour over a fraction of a pixel", Changed(good, [](Frame& f) { f.Components[1].H = 2, f.Components[0].H = 3; })},
        {"two components for one channel", Changed(good, [](Frame& f) { f.Components[2].Channel = 1; })},
        {"65500 x 65500 from a few bytes", Changed(good, [](Frame& f) { f.Width = f.Height = 65500; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap untouched(PixelFormat::pf24bit);
        untouched.SetSize(2, 2);
        const std::size_t size = c.Changed.Width > 60000 ? 100 : file.size() - start;
        EXPECT_FALSE(graphics::jpegdc::ReadDcPicture(c.Changed, file.data() + start, size, untouched));
        EXPECT_EQ(untouched.Width(), 2);
    }
}
