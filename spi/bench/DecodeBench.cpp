// Decoding a 6000 x 4000 picture: our decoders into a block of DIB rows, and the libraries'
// plain decoders into a buffer of their own output rows for comparison; and hostile files, whose
// cost must stay within that of a normal one of their size, beside such a normal one.
//   trapella_spi_bench [--write-pictures=FOLDER] [benchmark options]
// --write-pictures also saves the pictures (photo.jpg, photo-progressive.jpg, photo.png, and the
// 4000 x 3000 photo.webp, photo-alpha.webp and photo-lossless.webp) for other decoders to be
// timed on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <fstream>
#include <string>

#include <webp/decode.h>

#include "Encoders.h"
#include "GifFiles.h"
#include "WebpFiles.h"
#include "core/JpegErrorManager.h"
#include "gif/GifDecoder.h"
#include "jpeg/JpegDecoder.h"
#include "png/PngDecoder.h"
#include "webp/WebpDecoder.h"

using namespace spitest;

namespace {

constexpr int Width = 6000, Height = 4000;

// A photo-like picture: smooth shading, some detail and a little noise.
std::vector<std::uint8_t> PhotoSamples(int channels, int width = Width, int height = Height) {
    std::vector<std::uint8_t> samples(std::size_t(width) * height * channels);
    std::uint8_t* p = samples.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const double shade = 110 + 70 * std::sin(x / (300.0 + 70 * c)) * std::cos(y / 240.0);
                const double detail = 25 * std::sin((x + 3 * y) / (6.0 + c));
                *p++ = static_cast<std::uint8_t>(std::clamp(shade + detail + int(Sample(x, y, c, 12)) - 6, 0.0, 255.0));
            }
    return samples;
}

const Bytes& Jpeg(bool progressive) {
    static const Bytes files[2] = {
        [] {
            JpegPicture p;
            p.Width = Width, p.Height = Height, p.Quality = 90, p.Samples = PhotoSamples(3);
            return WriteJpeg(p);
        }(),
        [] {
            JpegPicture p;
            p.Width = Width, p.Height = Height, p.Quality = 90, p.Progressive = true, p.Samples = PhotoSamples(3);
            return WriteJpeg(p);
        }(),
    };
    return files[progressive];
}

const Bytes& JpegTurned() {
    static const Bytes file = [] {
        JpegPicture p;
        p.Width = Width, p.Height = Height, p.Quality = 90, p.Samples = PhotoSamples(3);
        p.App1.push_back(ExifWithOrientation(6, true));
        return WriteJpeg(p);
    }();
    return file;
}

const Bytes& Png(bool alpha) {
    static const Bytes files[2] = {
        [] {
            PngPicture p;
            p.Width = Width, p.Height = Height, p.ColourType = PNG_COLOR_TYPE_RGB, p.Depth = 8;
            for (const std::uint8_t s : PhotoSamples(3)) p.Samples.push_back(s);
            return WritePng(p);
        }(),
        [] {
            PngPicture p;
            p.Width = Width, p.Height = Height, p.ColourType = PNG_COLOR_TYPE_RGB_ALPHA, p.Depth = 8;
            for (const std::uint8_t s : PhotoSamples(4)) p.Samples.push_back(s);
            return WritePng(p);
        }(),
    };
    return files[alpha];
}

// A sink that keeps one block for every run, as the plug-in's moveable block would be fresh.
class Sink final : public spi::PictureSink {
public:
    std::uint8_t* Rows(const spi::PictureFormat& format) noexcept override {
        bits_.resize(static_cast<std::size_t>(format.Bytes()));
        return bits_.data();
    }
    bool Progress(int, int) noexcept override { return true; }

private:
    std::vector<std::uint8_t> bits_;
};

void Decode(benchmark::State& state, const Bytes& file,
            spi::Result (*decode)(const std::uint8_t*, std::size_t, spi::PictureSink&),
            std::int64_t pixels = std::int64_t{Width} * Height) {
    Sink sink;
    for (auto _ : state) {
        if (decode(file.data(), file.size(), sink) != spi::Result::Ok) state.SkipWithError("decoding failed");
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    state.counters["file MB"] = double(file.size()) / 1e6;
}

void OurJpeg(benchmark::State& state) { Decode(state, Jpeg(false), spi::DecodeJpeg); }
void OurJpegProgressive(benchmark::State& state) { Decode(state, Jpeg(true), spi::DecodeJpeg); }
void OurJpegTurnedAQuarter(benchmark::State& state) { Decode(state, JpegTurned(), spi::DecodeJpeg); }
void OurPng(benchmark::State& state) { Decode(state, Png(false), spi::DecodePng); }
void OurPngWithAlpha(benchmark::State& state) { Decode(state, Png(true), spi::DecodePng); }

// libjpeg alone: the library's memory source, B, G, R rows into one buffer.
bool PlainJpeg(const Bytes& file, std::uint8_t* out) {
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
    d.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out + std::size_t(d.output_scanline) * d.output_width * 3;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

void LibjpegAlone(benchmark::State& state) {
    const Bytes& file = Jpeg(false);
    std::vector<std::uint8_t> out(std::size_t(Width) * Height * 3);
    for (auto _ : state) {
        if (!PlainJpeg(file, out.data())) state.SkipWithError("decoding failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{Width} * Height);
}

// libpng alone: its simplified reader, B, G, R rows into one buffer.
void LibpngAlone(benchmark::State& state) {
    const Bytes& file = Png(false);
    std::vector<std::uint8_t> out(std::size_t(Width) * Height * 3);
    for (auto _ : state) {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) state.SkipWithError("header");
        image.format = PNG_FORMAT_BGR;
        if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) state.SkipWithError("decoding failed");
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t{Width} * Height);
}

// A 16,000 x 16,000 greyscale progressive picture two ways: a hostile file of about 10 KB (one DC
// scan whose data ends after a few blocks, then 999 AC scans without data; refused once its scans
// have made up more rows than they have) and a normal one. The floor: one copy of the rows' bytes.
constexpr int LargeSide = 16000;

const Bytes& HostileJpeg() {
    static const Bytes file = EmptyScansJpeg(LargeSide, LargeSide, 999);
    return file;
}

const Bytes& LargeJpeg() {
    static const Bytes file = [] {
        JpegPicture p;
        p.Width = p.Height = LargeSide;
        p.Input = p.Stored = JCS_GRAYSCALE;
        p.Quality = 90;
        p.Progressive = true;
        p.Samples.resize(std::size_t(LargeSide) * LargeSide);
        std::uint8_t* s = p.Samples.data();
        for (unsigned y = 0; y < unsigned(LargeSide); ++y)
            for (unsigned x = 0; x < unsigned(LargeSide); ++x)
                *s++ = static_cast<std::uint8_t>((x / 9 + y / 13 + Sample(x, y, 0, 24)) & 0xFF);
        return WriteJpeg(p);
    }();
    return file;
}

void Large(benchmark::State& state, const Bytes& file, spi::Result expected) {
    Sink sink;
    spi::PictureFormat format;
    if (spi::ReadJpegFormat(file.data(), file.size(), format) == spi::Result::Ok) sink.Rows(format);  // the picture's memory made before the timing
    for (auto _ : state) {
        if (spi::DecodeJpeg(file.data(), file.size(), sink) != expected) state.SkipWithError("unexpected result");
    }
    state.counters["file KB"] = double(file.size()) / 1e3;
}

void OurJpegHostileScans16000(benchmark::State& state) { Large(state, HostileJpeg(), spi::Result::BrokenData); }
void OurJpegProgressive16000(benchmark::State& state) { Large(state, LargeJpeg(), spi::Result::Ok); }
void CopyRows16000(benchmark::State& state) {
    const std::size_t bytes = std::size_t(LargeSide) * LargeSide;
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// The photo's PNG with its compressed data cut into IDAT chunks of one byte each: thirteen times
// the file, a chunk to handle for every byte.
const Bytes& PngInOneByteChunks() {
    static const Bytes file = [] {
        const Bytes& png = Png(false);
        Bytes data, out(png.begin(), png.begin() + 8), last;
        for (std::size_t at = 8; at + 12 <= png.size();) {
            const std::size_t length = std::size_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
            const Bytes chunk(png.begin() + std::ptrdiff_t(at), png.begin() + std::ptrdiff_t(at + 12 + length));
            if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
                for (std::size_t i = 0; i < length; ++i) {
                    const std::size_t start = out.size();
                    out.insert(out.end(), {0, 0, 0, 1, 'I', 'D', 'A', 'T', chunk[8 + i], 0, 0, 0, 0});
                    FixChunkCrc(out, start);
                }
            } else {
                out.insert(out.end(), chunk.begin(), chunk.end());
            }
            at += 12 + length;
        }
        return out;
    }();
    return file;
}

void OurPngInOneByteChunks(benchmark::State& state) { Decode(state, PngInOneByteChunks(), spi::DecodePng); }

// WebP at 12 megapixels (4000 x 3000, as phones take them): lossy, lossy with alpha and lossless
// (encoded quickly: the decoder's work hardly depends on the effort).
constexpr int WebpWidth = 4000, WebpHeight = 3000;
constexpr std::int64_t WebpPixels = std::int64_t{WebpWidth} * WebpHeight;

enum WebpKind { WebpLossy, WebpLossyAlpha, WebpLossless };

const Bytes& Webp(WebpKind kind) {
    static const std::array<Bytes, 3> files = [] {
        WebpPicture p;
        p.Width = WebpWidth, p.Height = WebpHeight, p.Bgra = PhotoSamples(4, WebpWidth, WebpHeight);
        WebpPicture alpha = p;
        alpha.Alpha = true;
        return std::array<Bytes, 3>{EncodeWebp(p), EncodeWebp(alpha), EncodeWebp(p, {true, 20, 0})};
    }();
    return files[kind];
}

void OurWebp(benchmark::State& state, WebpKind kind) {
    Decode(state, Webp(kind), spi::DecodeWebp, WebpPixels);
}
void OurWebpLossy12MP(benchmark::State& state) { OurWebp(state, WebpLossy); }
void OurWebpLossyWithAlpha12MP(benchmark::State& state) { OurWebp(state, WebpLossyAlpha); }
void OurWebpLossless12MP(benchmark::State& state) { OurWebp(state, WebpLossless); }

// libwebp alone: its simple decoder, B, G, R rows (B, G, R, A with alpha) into one buffer.
void LibwebpAlone(benchmark::State& state, WebpKind kind) {
    const Bytes& file = Webp(kind);
    const int channels = kind == WebpLossyAlpha ? 4 : 3;
    std::vector<std::uint8_t> out(std::size_t(WebpPixels) * channels);
    const auto decode = channels == 4 ? WebPDecodeBGRAInto : WebPDecodeBGRInto;
    for (auto _ : state) {
        if (!decode(file.data(), file.size(), out.data(), out.size(), WebpWidth * channels))
            state.SkipWithError("decoding failed");
    }
    state.SetItemsProcessed(state.iterations() * WebpPixels);
}
void LibwebpAloneLossy12MP(benchmark::State& state) { LibwebpAlone(state, WebpLossy); }
void LibwebpAloneLossyWithAlpha12MP(benchmark::State& state) { LibwebpAlone(state, WebpLossyAlpha); }
void LibwebpAloneLossless12MP(benchmark::State& state) { LibwebpAlone(state, WebpLossless); }

// Copying the 12-megapixel picture's rows once, at bytes a pixel: the floor under any decoder.
void CopyRows(benchmark::State& state, unsigned pixelBytes) {
    const std::size_t bytes = std::size_t((WebpWidth * pixelBytes + 3) / 4 * 4) * WebpHeight;
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * WebpPixels);
}

void CopyRows12MP(benchmark::State& state) { CopyRows(state, 3); }

// GIF at 12 megapixels: the photo's grey values as pixel values under a map of 256 colours, as
// an LZW encoder that never clears writes them, and as codes of one pixel each (the most codes a
// picture can have: the bit reader's hardest case). The floor: one copy of the 8-bit rows.
enum GifKind { GifCompressed, GifLiterals };

const Bytes& Gif(GifKind kind) {
    static const std::array<Bytes, 2> files = [] {
        GifPicture p;
        p.Width = WebpWidth, p.Height = WebpHeight, p.GlobalMap = GifMap(8);
        GifFrame f;
        f.Width = WebpWidth, f.Height = WebpHeight, f.Pixels = PhotoSamples(1, WebpWidth, WebpHeight);
        p.Frames.push_back(f);
        const Bytes literals = WriteGif(p);
        p.Frames[0].Data = DeferredClearData(8, f.Pixels);
        return std::array<Bytes, 2>{WriteGif(p), literals};
    }();
    return files[kind];
}

void OurGif12MP(benchmark::State& state) { Decode(state, Gif(GifCompressed), spi::DecodeGif, WebpPixels); }
void OurGifOnePixelCodes12MP(benchmark::State& state) { Decode(state, Gif(GifLiterals), spi::DecodeGif, WebpPixels); }

void CopyGifRows12MP(benchmark::State& state) { CopyRows(state, 1); }

BENCHMARK(OurJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(LibjpegAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(OurJpegProgressive)->Unit(benchmark::kMillisecond);
BENCHMARK(OurJpegTurnedAQuarter)->Unit(benchmark::kMillisecond);
BENCHMARK(OurPng)->Unit(benchmark::kMillisecond);
BENCHMARK(LibpngAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(OurPngWithAlpha)->Unit(benchmark::kMillisecond);
BENCHMARK(OurPngInOneByteChunks)->Unit(benchmark::kMillisecond);
BENCHMARK(OurWebpLossy12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(LibwebpAloneLossy12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(OurWebpLossyWithAlpha12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(LibwebpAloneLossyWithAlpha12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(OurWebpLossless12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(LibwebpAloneLossless12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyRows12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(OurGif12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(OurGifOnePixelCodes12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyGifRows12MP)->Unit(benchmark::kMillisecond);
BENCHMARK(OurJpegProgressive16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OurJpegHostileScans16000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CopyRows16000)->Unit(benchmark::kMillisecond)->Iterations(3);

void WritePictures(const std::string& folder) {
    const struct {
        const char* Name;
        const Bytes& File;
    } files[] = {
        {"photo.jpg", Jpeg(false)},
        {"photo-progressive.jpg", Jpeg(true)},
        {"photo.png", Png(false)},
        {"photo.webp", Webp(WebpLossy)},
        {"photo-alpha.webp", Webp(WebpLossyAlpha)},
        {"photo-lossless.webp", Webp(WebpLossless)},
    };
    for (const auto& f : files) {
        std::ofstream out(folder + "/" + f.Name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(f.File.data()), std::streamsize(f.File.size()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = "--write-pictures=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option.c_str(), option.size()) == 0) {
            WritePictures(argv[i] + option.size());
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            break;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
