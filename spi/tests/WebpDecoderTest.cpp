#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MemoryPicture.h"
#include "WebpFiles.h"
#include "webp/WebpDecoder.h"

#include <webp/decode.h>

using namespace spitest;
using spi::Result;

namespace {

constexpr std::uint32_t White = 0xFFFFFF;

Result Decode(const Bytes& file, spi::PictureSink& sink) { return spi::DecodeWebp(file.data(), file.size(), sink); }


// Every pixel of the decoded picture against the expected ones.
::testing::AssertionResult SamePixels(const MemoryPicture& m, const Shown& expected) {
    if (m.Format.Width != std::uint32_t(expected.Width) || m.Format.Height != std::uint32_t(expected.Height))
        return ::testing::AssertionFailure() << "size " << m.Format.Width << " x " << m.Format.Height << ", expected "
                                             << expected.Width << " x " << expected.Height;
    for (int y = 0; y < expected.Height; ++y)
        for (int x = 0; x < expected.Width; ++x)
            if (m.Rgb(x, y) != expected.At(x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << std::hex << m.Rgb(x, y)
                                                     << ", expected " << expected.At(x, y);
    return ::testing::AssertionSuccess();
}

struct Kind {
    const char* Name;
    bool Lossless, Alpha;
};

constexpr Kind Kinds[] = {
    {"lossy", false, false},
    {"lossy with alpha", false, true},
    {"lossless", true, false},
    {"lossless with alpha", true, true},
};

Bytes Make(const Kind& k, int width, int height) { return EncodeWebp(PatternWebp(width, height, k.Alpha), {k.Lossless}); }

}  // namespace

TEST(WebpDecoder, EveryKindAndSizeShowsWhatLibwebpShows) {
    const struct {
        int Width, Height;
    } sizes[] = {{1, 1}, {1, 37}, {37, 1}, {2, 3}, {3, 2}, {13, 11}, {70, 150}};
    for (const Kind& k : Kinds)
        for (const auto& size : sizes) {
            SCOPED_TRACE(std::string(k.Name) + " " + std::to_string(size.Width) + "x" + std::to_string(size.Height));
            const WebpPicture p = PatternWebp(size.Width, size.Height, k.Alpha);
            const Bytes file = EncodeWebp(p, {k.Lossless});
            MemoryPicture m;
            ASSERT_EQ(Decode(file, m), Result::Ok);
            EXPECT_EQ(m.Format.BitCount, 24);
            EXPECT_EQ(m.Format.Colours, 0);
            EXPECT_EQ(m.Format.XDpi, 0);
            EXPECT_TRUE(SamePixels(m, LibwebpShown(file)));
            // Lossless files give back the source exactly: a truth of their own for the compositing.
            if (k.Lossless) {
                EXPECT_TRUE(SamePixels(m, SourceShown(p)));
            }
            EXPECT_TRUE(m.PaddingIsZero());

            spi::PictureFormat format;
            ASSERT_EQ(spi::ReadWebpFormat(file.data(), file.size(), format), Result::Ok);
            EXPECT_EQ(format.Width, std::uint32_t(size.Width));
            EXPECT_EQ(format.Height, std::uint32_t(size.Height));
            EXPECT_EQ(format.BitCount, 24);
        }
}

TEST(WebpDecoder, AnimationsShowTheirFirstFrameOnTheCanvas) {
    const Bytes lossy = Make(Kinds[0], 13, 11);
    const Bytes lossyAlpha = Make(Kinds[1], 20, 12);
    const Bytes losslessAlpha = Make(Kinds[3], 15, 9);
    const Bytes second = Make(Kinds[2], 8, 8);
    const struct {
        const char* Name;
        int Width, Height;
        std::vector<FrameOnCanvas> Frames;
    } cases[] = {
        {"opaque frame at an offset", 41, 33, {{lossy, 6, 10}, {second, 0, 0}}},
        {"frame with alpha in the far corner", 40, 30, {{losslessAlpha, 24, 20}, {second, 2, 2}}},
        {"frame with alpha covering the canvas", 20, 12, {{lossyAlpha, 0, 0}, {second, 4, 4}}},
        {"a single frame", 17, 15, {{lossy, 4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = AnimatedWebp(c.Width, c.Height, c.Frames);
        MemoryPicture m;
        ASSERT_EQ(Decode(file, m), Result::Ok);
        EXPECT_TRUE(SamePixels(m, AnimationShown(file)));
        EXPECT_TRUE(m.PaddingIsZero());
        // The same without libwebp's animation decoder: the still frame at its place, white around.
        const FrameOnCanvas& first = c.Frames.front();
        const Shown frame = LibwebpShown(first.Still);
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) {
                const bool inside = x >= first.X && x < first.X + frame.Width && y >= first.Y && y < first.Y + frame.Height;
                ASSERT_EQ(m.Rgb(x, y), inside ? frame.At(x - first.X, y - first.Y) : White) << x << ", " << y;
            }
        spi::PictureFormat format;
        ASSERT_EQ(spi::ReadWebpFormat(file.data(), file.size(), format), Result::Ok);
        EXPECT_EQ(format.Width, std::uint32_t(c.Width));
        EXPECT_EQ(format.Height, std::uint32_t(c.Height));
    }
}

namespace {

std::string TempPath(const std::string& name) { return ::testing::TempDir() + "trapella-webp-" + name; }

void Save(const Bytes& data, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasCommand(const std::string& test) { return std::system((test + " >/dev/null 2>&1").c_str()) == 0; }

// R, G, B, A pixels after a text header that ends in the given line, composited over white.
Shown FromRgbaDump(const Bytes& dump, const std::string& headerEnd, int width, int height) {
    Shown s{width, height, {}};
    const std::string text(dump.begin(), dump.end());
    const std::size_t at = text.find(headerEnd);
    if (at == std::string::npos) return s;
    const std::size_t start = at + headerEnd.size();
    if (dump.size() - start != std::size_t(width) * height * 4) return s;
    for (std::size_t i = start; i < dump.size(); i += 4)
        s.Pixels.push_back(OverWhite(dump[i + 2], dump[i + 1], dump[i], dump[i + 3]));
    return s;
}

}  // namespace

TEST(WebpDecoder, ShowsWhatDwebpShows) {
    if (!HasCommand("dwebp -version")) GTEST_SKIP() << "no dwebp";
    const struct {
        const char* Name;
        Bytes File;
        int Width, Height;
    } cases[] = {
        {"lossy", Make(Kinds[0], 37, 23), 37, 23},
        {"lossy with alpha", Make(Kinds[1], 37, 23), 37, 23},
        {"lossless with alpha", Make(Kinds[3], 13, 11), 13, 11},
        {"one pixel", Make(Kinds[1], 1, 1), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string in = TempPath("in.webp"), out = TempPath("out.pam");
        Save(c.File, in);
        std::remove(out.c_str());
        ASSERT_EQ(std::system(("dwebp -quiet -pam '" + in + "' -o '" + out + "'").c_str()), 0);
        // PAM from dwebp: R, G, B, A after the header, alpha 255 for opaque files.
        const Shown expected = FromRgbaDump(Load(out), "ENDHDR\n", c.Width, c.Height);
        ASSERT_EQ(expected.Pixels.size(), std::size_t(c.Width) * c.Height);
        MemoryPicture m;
        ASSERT_EQ(Decode(c.File, m), Result::Ok);
        EXPECT_TRUE(SamePixels(m, expected));
    }
}

TEST(WebpDecoder, AnimationsShowWhatPillowShows) {
    // Debian's Pillow lives with the system's Python.
    const std::string python = "/usr/bin/python3";
    if (!HasCommand(python + " -c 'import PIL.WebPImagePlugin'")) GTEST_SKIP() << "no Pillow";
    const Bytes file = AnimatedWebp(30, 21, {{Make(Kinds[3], 11, 7), 8, 12}, {Make(Kinds[0], 30, 21), 0, 0}});
    const std::string in = TempPath("anim.webp"), out = TempPath("anim.rgba");
    Save(file, in);
    std::remove(out.c_str());
    const std::string script =
        "import sys; from PIL import Image; im = Image.open(sys.argv[1]); im.seek(0); "
        "open(sys.argv[2], 'wb').write(b'RGBA\\n' + im.convert('RGBA').tobytes())";
    ASSERT_EQ(std::system((python + " -c \"" + script + "\" '" + in + "' '" + out + "'").c_str()), 0);
    const Shown expected = FromRgbaDump(Load(out), "RGBA\n", 30, 21);
    ASSERT_EQ(expected.Pixels.size(), 30u * 21);
    MemoryPicture m;
    ASSERT_EQ(Decode(file, m), Result::Ok);
    EXPECT_TRUE(SamePixels(m, expected));
}

TEST(WebpDecoder, OnlyRiffWebpFilesAreAccepted) {
    const Bytes webp = Make(Kinds[0], 2, 2);
    const struct {
        const char* Name;
        Bytes Data;
        bool Webp;
    } cases[] = {
        {"webp", webp, true},
        {"header only", Bytes(webp.begin(), webp.begin() + 12), true},
        {"eleven bytes", Bytes(webp.begin(), webp.begin() + 11), false},
        {"another RIFF form", [&] { Bytes b = webp; b[8] = 'A', b[9] = 'V', b[10] = 'I', b[11] = ' '; return b; }(), false},
        {"RIFX", [&] { Bytes b = webp; b[3] = 'X'; return b; }(), false},
        {"bare VP8L stream", Bytes(webp.begin() + 20, webp.end()), false},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(spi::IsWebp(c.Data.data(), c.Data.size()), c.Webp);
        if (c.Webp) continue;
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(Decode(c.Data, m), Result::UnknownFormat);
        EXPECT_EQ(spi::ReadWebpFormat(c.Data.data(), c.Data.size(), format), Result::UnknownFormat);
        EXPECT_TRUE(m.Bits.empty());
    }
}

TEST(WebpDecoder, CutShortFilesKeepTheRowsDecodedAndWhitenTheRest) {
    const struct {
        const char* Name;
        Bytes File;
    } files[] = {
        {"lossy", Make(Kinds[0], 48, 200)},
        {"lossy with alpha", Make(Kinds[1], 48, 200)},
        {"lossless", Make(Kinds[2], 48, 200)},
        {"lossless with alpha", Make(Kinds[3], 48, 200)},
        {"animation", AnimatedWebp(52, 230, {{Make(Kinds[0], 48, 200), 4, 20}, {Make(Kinds[2], 8, 8), 0, 0}})},
    };
    for (const auto& f : files) {
        MemoryPicture whole;
        ASSERT_EQ(Decode(f.File, whole), Result::Ok) << f.Name;
        for (const double keep : {0.7, 0.9}) {
            SCOPED_TRACE(std::string(f.Name) + " cut to " + std::to_string(keep));
            const Bytes cut(f.File.begin(), f.File.begin() + std::ptrdiff_t(double(f.File.size()) * keep));
            MemoryPicture m;
            ASSERT_EQ(Decode(cut, m), Result::Ok);
            ASSERT_EQ(m.Bits.size(), whole.Bits.size());
            // Whole rows as in the full picture, then rows that are white all through.
            const int width = int(m.Format.Width), height = int(m.Format.Height);
            int y = 0, right = 0;
            for (; y < height && std::equal(m.Row(y), m.Row(y) + 3 * width, whole.Row(y)); ++y) ++right;
            int white = 0;
            for (; y < height; ++y) {
                for (int x = 0; x < width; ++x) ASSERT_EQ(m.Rgb(x, y), White) << x << ", " << y;
                ++white;
            }
            EXPECT_GT(right, 32);
            EXPECT_GT(white, 0);
            EXPECT_TRUE(m.PaddingIsZero());
        }
        MemoryPicture m;
        EXPECT_EQ(Decode(Bytes(f.File.begin(), f.File.begin() + 40), m), Result::BrokenData) << f.Name;
    }
}

TEST(WebpDecoder, CutAtEveryByteNeverLeavesBytesUnwritten) {
    // Each file cut at every length, decoded into pictures that start all 0x00 and all 0xFF: a cut
    // file is refused or gives the same bytes both times.
    const Bytes files[] = {
        Make(Kinds[0], 20, 40),
        Make(Kinds[1], 20, 40),
        Make(Kinds[2], 20, 40),
        Make(Kinds[3], 20, 40),
        AnimatedWebp(26, 44, {{Make(Kinds[1], 20, 40), 2, 4}}),
    };
    int decoded = 0, refused = 0;
    for (const Bytes& file : files)
        for (std::size_t length = 0; length < file.size(); ++length) {
            const Bytes cut(file.begin(), file.begin() + std::ptrdiff_t(length));
            MemoryPicture a(0x00), b(0xFF);
            const Result ra = Decode(cut, a), rb = Decode(cut, b);
            ASSERT_EQ(ra, rb) << length;
            if (ra == Result::Ok) {
                ASSERT_EQ(a.Bits, b.Bits) << "cut at " << length;
                ++decoded;
            } else {
                ASSERT_TRUE(ra == Result::BrokenData || ra == Result::UnknownFormat) << length;
                ++refused;
            }
        }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

TEST(WebpDecoder, DamagedDataNeverLeavesBytesUnwritten) {
    const Bytes files[] = {
        Make(Kinds[0], 20, 15),
        Make(Kinds[1], 20, 15),
        Make(Kinds[2], 20, 15),
        Make(Kinds[3], 20, 15),
        AnimatedWebp(26, 21, {{Make(Kinds[0], 20, 15), 2, 4}, {Make(Kinds[1], 4, 4), 0, 0}}),
    };
    ExpectDamageNeverLeavesBytesUnwritten(std::vector<Bytes>(std::begin(files), std::end(files)), 12,
                                          [](const Bytes& file, MemoryPicture& picture) { return Decode(file, picture); });
}

namespace {

// Records what the decoder asks for and gives no memory.
class NoRows final : public spi::PictureSink {
public:
    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        Asked.push_back(format.Bytes());
        return nullptr;
    }
    bool Progress(int, int) noexcept override { return true; }
    std::vector<std::uint64_t> Asked;
};

std::uint32_t Le32(const Bytes& file, std::size_t at) {
    return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | std::uint32_t(file[at + 3]) << 24;
}

void PutLe(Bytes& file, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A lossless file (VP8L at 20) with another size and alpha bit in its header.
Bytes LosslessClaiming(std::uint32_t width, std::uint32_t height, bool alpha) {
    Bytes file = Make(Kinds[2], 4, 4);
    const std::uint32_t bits = Le32(file, 21);
    PutLe(file, 21, (bits & 0xE0000000u) | (width - 1) | (height - 1) << 14 | std::uint32_t(alpha) << 28, 4);
    return file;
}

// A lossy file (VP8 at 20) with another size in its frame header.
Bytes LossyClaiming(std::uint32_t width, std::uint32_t height) {
    Bytes file = Make(Kinds[0], 4, 4);
    PutLe(file, 26, width, 2);
    PutLe(file, 28, height, 2);
    return file;
}

// An animation of a 2 x 2 frame on a canvas of width x height, with more frames of 1 x 1.
Bytes AnimationClaiming(std::uint32_t width, std::uint32_t height, int moreFrames) {
    Bytes chunks = AnimationHeader(width, height, false);
    const Bytes first = AnimationFrame(0, 0, 2, 2, ImageChunks(Make(Kinds[0], 2, 2)));
    const Bytes more = AnimationFrame(0, 0, 1, 1, ImageChunks(Make(Kinds[2], 1, 1)));
    chunks.insert(chunks.end(), first.begin(), first.end());
    for (int i = 0; i < moreFrames; ++i) chunks.insert(chunks.end(), more.begin(), more.end());
    return RiffWebp(chunks);
}

}  // namespace

TEST(WebpDecoder, SizesBeyondTheLimitsAreRefusedBeforeAnyMemory) {
    // WebP's sides reach 16383, within each side's limit; the rows of such a picture are not.
    const struct {
        const char* Name;
        Bytes File;
        Result Header, Decoded;
        std::vector<std::uint64_t> Asked;  // the rows' bytes asked of the sink
    } cases[] = {
        {"lossless 16383 x 16383 with alpha", LosslessClaiming(16383, 16383, true), Result::NoMemory, Result::NoMemory, {}},
        {"lossy 16383 x 16383", LossyClaiming(16383, 16383), Result::NoMemory, Result::NoMemory, {}},
        {"lossy width 0", LossyClaiming(0, 4), Result::BrokenData, Result::BrokenData, {}},
        {"canvas 16383 x 16383, 5000 frames", AnimationClaiming(16383, 16383, 5000), Result::NoMemory, Result::NoMemory, {}},
        {"canvas of rows just beyond 512 MiB", AnimationClaiming(16383, 10923, 1), Result::NoMemory, Result::NoMemory, {}},
        // libwebp's own B, G, R, A picture (lossless, or alpha) is held to the same limit.
        {"lossless 12000 x 12000", LosslessClaiming(12000, 12000, false), Result::Ok, Result::NoMemory, {}},
        {"lossless 11585 x 11585 with alpha", LosslessClaiming(11585, 11585, true), Result::Ok, Result::BrokenData, {}},
        // Within the limits a picture with alpha takes its rows once the data has given some; one
        // without takes them once the headers are read, as large as they say.
        {"lossless 8000 x 8000 with alpha, a 4 x 4 file's data", LosslessClaiming(8000, 8000, true), Result::Ok,
         Result::BrokenData, {}},
        {"lossless 8000 x 8000, a 4 x 4 file's data", LosslessClaiming(8000, 8000, false), Result::Ok, Result::NoMemory,
         {24000ull * 8000}},
        {"canvas of rows just within 512 MiB", AnimationClaiming(16383, 10922, 1), Result::Ok, Result::NoMemory,
         {49152ull * 10922}},
    };
    EXPECT_GT(49152ull * 10923, spi::MaxPixelBytes);
    EXPECT_LE(49152ull * 10922, spi::MaxPixelBytes);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        spi::PictureFormat format;
        EXPECT_EQ(spi::ReadWebpFormat(c.File.data(), c.File.size(), format), c.Header);
        NoRows sink;
        EXPECT_EQ(Decode(c.File, sink), c.Decoded);
        EXPECT_EQ(sink.Asked, c.Asked);
    }
}

TEST(WebpDecoder, AnAnimationsLaterFramesNeitherCostNorMatter) {
    const Bytes first = Make(Kinds[1], 12, 10);
    const Bytes alone = AnimatedWebp(20, 16, {{first, 4, 6}});
    MemoryPicture expected;
    ASSERT_EQ(Decode(alone, expected), Result::Ok);
    const Bytes frameChunk = AnimationFrame(4, 6, 12, 10, ImageChunks(first));
    const auto build = [&](const Bytes& after) {
        Bytes chunks = AnimationHeader(20, 16, true);
        chunks.insert(chunks.end(), frameChunk.begin(), frameChunk.end());
        chunks.insert(chunks.end(), after.begin(), after.end());
        return RiffWebp(chunks);
    };
    Bytes many;
    const Bytes tiny = AnimationFrame(0, 0, 1, 1, ImageChunks(Make(Kinds[2], 1, 1)));
    for (int i = 0; i < 100000; ++i) many.insert(many.end(), tiny.begin(), tiny.end());
    const Bytes outside = AnimationFrame(10, 10, 12, 10, ImageChunks(first));  // beyond the canvas
    Bytes cut = AnimationFrame(0, 0, 12, 10, ImageChunks(first));
    cut.resize(cut.size() / 2);
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"100000 more frames", build(many)},
        {"a frame beyond the canvas after it", build(outside)},
        {"garbage after it", build(Bytes(300, 0xA5))},
        {"the next frame cut short", build(cut)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        ASSERT_EQ(Decode(c.File, m), Result::Ok);
        EXPECT_EQ(m.Bits, expected.Bits);
    }
}

TEST(WebpDecoder, AnimationsWithoutAFirstFrameToShowAreRefused) {
    const Bytes image = ImageChunks(Make(Kinds[0], 12, 10));
    const auto build = [&](const Bytes& frames) {
        Bytes chunks = AnimationHeader(20, 16, false);
        chunks.insert(chunks.end(), frames.begin(), frames.end());
        return RiffWebp(chunks);
    };
    const struct {
        const char* Name;
        Bytes File;
    } cases[] = {
        {"no frame", build({})},
        {"the frame beyond the canvas", build(AnimationFrame(10, 0, 12, 10, image))},
        {"a frame without a picture", build(AnimationFrame(0, 0, 12, 10, Chunk("XYZW", Bytes(20, 1))))},
        {"the picture's chunk cut short in its header", [&] { Bytes b = build(AnimationFrame(0, 0, 12, 10, image)); b.resize(b.size() - image.size() + 10); return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MemoryPicture m;
        EXPECT_EQ(Decode(c.File, m), Result::BrokenData);
        EXPECT_TRUE(m.Bits.empty());
    }
}

TEST(WebpDecoder, ALosslessPictureThatSaysItIsOpaqueIsShownSoAsDwebpShowsIt) {
    // The header's alpha bit is a hint (libwebp decodes the channel anyway): taken as the truth,
    // the colours show as stored, as dwebp shows them, not composited.
    const WebpPicture p = PatternWebp(23, 17, true);
    Bytes file = EncodeWebp(p, {true});
    const std::uint32_t bits = Le32(file, 21);
    ASSERT_NE(bits & (1u << 28), 0u);
    PutLe(file, 21, bits & ~(1u << 28), 4);
    MemoryPicture m;
    ASSERT_EQ(Decode(file, m), Result::Ok);
    WebpPicture opaque = p;
    for (std::size_t i = 3; i < opaque.Bgra.size(); i += 4) opaque.Bgra[i] = 255;
    EXPECT_TRUE(SamePixels(m, SourceShown(opaque)));
}

namespace {

// Bits least significant first, as a lossless stream holds them.
class BitWriter {
public:
    void Put(std::uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i, ++count_) {
            if (count_ % 8 == 0) bytes_.push_back(0);
            bytes_.back() |= static_cast<std::uint8_t>((value >> i & 1) << (count_ % 8));
        }
    }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
    int count_ = 0;
};

// A lossless picture whose headers cost much work in few bytes (transforms over sub-pictures of
// one-symbol codes, all of a quarter of the picture) and then break, followed by padding: each
// time its decoder runs out of data it starts the headers again.
Bytes CostlyLosslessHeaders(std::uint32_t width, std::uint32_t height, std::size_t padding) {
    BitWriter b;
    b.Put(0x2F, 8), b.Put(width - 1, 14), b.Put(height - 1, 14), b.Put(0, 1), b.Put(0, 3);
    const auto trivialPicture = [&] {
        b.Put(0, 1);  // no colour cache
        for (int i = 0; i < 5; ++i) b.Put(1, 1), b.Put(0, 1), b.Put(0, 1), b.Put(0, 1);  // one symbol: 0
    };
    b.Put(1, 1), b.Put(0, 2), b.Put(0, 3), trivialPicture();  // the predictor transform
    b.Put(1, 1), b.Put(1, 2), b.Put(0, 3), trivialPicture();  // the cross-colour transform
    b.Put(0, 1), b.Put(0, 1);                                 // no more transforms, no colour cache
    b.Put(1, 1), b.Put(0, 3), trivialPicture();               // the meta code picture
    b.Put(0, 1), b.Put(0, 4);                                 // a code of no lengths: broken
    for (int i = 0; i < 4; ++i) b.Put(0, 3);
    Bytes data = b.Take();
    data.resize(data.size() + padding);
    if (data.size() & 1) data.push_back(0);
    const std::uint32_t size = std::uint32_t(data.size());
    data.insert(data.begin(), {'V', 'P', '8', 'L', 0, 0, 0, 0});
    PutLe(data, 4, size, 4);
    return RiffWebp(data);
}

}  // namespace

// The tests are linked with --wrap=WebPIUpdate: every call of the decoder into libwebp's
// incremental decoder comes through here, which adds up the data it hands over (libwebp goes
// through it from the start again while the headers are not all there).
std::uint64_t HandedToLibwebp = 0;
extern "C" VP8StatusCode __real_WebPIUpdate(WebPIDecoder* decoder, const uint8_t* data, size_t size);
extern "C" VP8StatusCode __wrap_WebPIUpdate(WebPIDecoder* decoder, const uint8_t* data, size_t size) {
    HandedToLibwebp += size;
    return __real_WebPIUpdate(decoder, data, size);
}

TEST(WebpDecoder, LosslessHeadersAreNotDecodedAgainForEveryPiece) {
    // Fed a piece of about 128 rows' worth at a time, these long headers were decoded again from
    // their start for every piece: some hundred times, the data handed over growing with the
    // square of the file. Pieces that double until the first rows come hand over at most a few
    // times the file.
    const Bytes file = CostlyLosslessHeaders(8192, 16384, 3 << 20);
    MemoryPicture m;
    HandedToLibwebp = 0;
    EXPECT_EQ(Decode(file, m), Result::BrokenData);
    EXPECT_GE(HandedToLibwebp, file.size() - 20);  // the whole frame was tried
    EXPECT_LE(HandedToLibwebp, 4 * file.size());
}
