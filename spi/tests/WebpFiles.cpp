/*
 * Builds WebP test files in memory and works out the pixels they show over white. A generated
 * picture goes through libwebp's encoder into a still file; for an animation, the image chunks are
 * cut out of each still, wrapped as frames behind one shared header and closed into a RIFF
 * container. Stills, animations and source pictures are all reduced to 0xRRGGBB by the same blend,
 * so the results of the different paths compare directly.
 */
#include "WebpFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

namespace spitest {

WebpPicture PatternWebp(int width, int height, bool alpha) {
    WebpPicture p;
    p.Width = width;
    p.Height = height;
    p.Alpha = alpha;
    p.Bgra.resize(std::size_t(width) * height * 4);
    std::uint8_t* s = p.Bgra.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, s += 4) {
            for (int c = 0; c < 3; ++c) {
                // Each channel has its own periods (7 and 5 for blue, 13 and 7 for red), so
                // swapped channels show up. Before the noise the shade stays within 30 to 210.
                const double shade = 120 + 90 * std::sin(x / (7.0 + 3 * c)) * std::cos(y / (5.0 + c));
                s[c] = static_cast<std::uint8_t>(std::clamp(shade + int(Sample(x, y, c, 30)) - 15, 0.0, 255.0));
            }
            // Clear and opaque patches, and every level between.
            const double level = 128 + 220 * std::sin(x / 6.0 + 1) * std::cos(y / 9.0);
            // The level swings from -92 to 348, and the clamp flattens the overshoot into fully
            // clear or opaque areas: at (0, 0) it is about 313, stored as 255.
            s[3] = alpha ? static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0)) : 255;
        }
    return p;
}

Bytes EncodeWebp(const WebpPicture& picture, const WebpOptions& options) {
    WebPConfig config;
    if (!WebPConfigInit(&config)) throw std::runtime_error("libwebp version");
    config.lossless = options.Lossless;
    config.quality = options.Quality;
    config.method = options.Method;
    // Without this, libwebp may change the colour under fully clear pixels.
    config.exact = options.Lossless;
    WebPPicture pic;
    if (!WebPPictureInit(&pic)) throw std::runtime_error("libwebp version");
    pic.width = picture.Width;
    pic.height = picture.Height;
    // Must be set before the import, which fills either the ARGB or the YUV planes according to
    // it.
    pic.use_argb = options.Lossless;
    bool ok;
    if (picture.Alpha) {
        ok = WebPPictureImportBGRA(&pic, picture.Bgra.data(), picture.Width * 4);
    } else {
        // Repacked to three bytes a pixel, so that the A samples never reach the encoder.
        std::vector<std::uint8_t> bgr(std::size_t(picture.Width) * picture.Height * 3);
        for (std::size_t i = 0, j = 0; i < bgr.size(); i += 3, j += 4)
            bgr[i] = picture.Bgra[j], bgr[i + 1] = picture.Bgra[j + 1], bgr[i + 2] = picture.Bgra[j + 2];
        ok = WebPPictureImportBGR(&pic, bgr.data(), picture.Width * 3);
    }
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    ok = ok && WebPEncode(&config, &pic);
    WebPPictureFree(&pic);
    // Copied before the writer's memory is released; a failure is thrown only after both
    // clean-ups.
    const Bytes file(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    if (!ok) throw std::runtime_error("WebP encoding failed");
    return file;
}

namespace {

// Low byte first, dropping whatever lies above the given count: 799 in 3 bytes is 1F 03 00.
void PutLe(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

// The length field leaves out the pad byte: a payload of 5 says 5 but takes 14 bytes in all.
Bytes Chunk(const char* fourcc, const Bytes& payload) {
    Bytes out(fourcc, fourcc + 4);
    PutLe(out, static_cast<std::uint32_t>(payload.size()), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    if (payload.size() & 1) out.push_back(0);
    return out;
}

Bytes RiffWebp(const Bytes& chunks) {
    Bytes out{'R', 'I', 'F', 'F'};
    // Counts "WEBP" and the chunks, not the 8 bytes before: 100 bytes of chunks give 104.
    PutLe(out, static_cast<std::uint32_t>(chunks.size() + 4), 4);
    out.insert(out.end(), {'W', 'E', 'B', 'P'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

Bytes ImageChunks(const Bytes& still) {
    Bytes out;
    // Starts behind the 12-byte RIFF header and goes on while a whole chunk header fits.
    for (std::size_t at = 12; at + 8 <= still.size();) {
        // The top byte is widened before its shift, since from 128 up it would reach an int's sign
        // bit.
        const std::size_t length = still[at + 4] | still[at + 5] << 8 | still[at + 6] << 16 | std::size_t(still[at + 7]) << 24;
        // Takes in the pad byte, and stops at the file's end if the length claims more.
        const std::size_t end = std::min(still.size(), at + 8 + length + (length & 1));
        const char* code = reinterpret_cast<const char*>(still.data() + at);
        if (!std::memcmp(code, "ALPH", 4) || !std::memcmp(code, "VP8 ", 4) || !std::memcmp(code, "VP8L", 4))
            out.insert(out.end(), still.begin() + std::ptrdiff_t(at), still.begin() + std::ptrdiff_t(end));
        at = end;
    }
    return out;
}

Bytes AnimationHeader(std::uint32_t width, std::uint32_t height, bool alpha) {
    Bytes vp8x{static_cast<std::uint8_t>(0x02 | (alpha ? 0x10 : 0)), 0, 0, 0};
    // Sizes are stored less one, so they must be at least 1; a zero would wrap to 0xFFFFFF.
    PutLe(vp8x, width - 1, 3);
    PutLe(vp8x, height - 1, 3);
    Bytes anim;
    PutLe(anim, 0xFF336699u, 4);  // a background colour, which viewers leave unused
    // A loop count of 0 repeats forever.
    PutLe(anim, 0, 2);
    Bytes out = Chunk("VP8X", vp8x);
    const Bytes a = Chunk("ANIM", anim);
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

Bytes AnimationFrame(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, const Bytes& image) {
    Bytes payload;
    // Offsets are stored halved, so an odd one is rounded down: 5 is written as 2 and read back as
    // 4.
    PutLe(payload, x / 2, 3);
    PutLe(payload, y / 2, 3);
    PutLe(payload, width - 1, 3);
    PutLe(payload, height - 1, 3);
    PutLe(payload, 100, 3);  // duration, ms
    payload.push_back(0);    // blend, no disposal
    payload.insert(payload.end(), image.begin(), image.end());
    return Chunk("ANMF", payload);
}

// Takes two passes, because the header in front needs to know whether any frame has alpha.
Bytes AnimatedWebp(int width, int height, const std::vector<FrameOnCanvas>& frames) {
    bool alpha = false;
    for (const FrameOnCanvas& f : frames) {
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(f.Still.data(), f.Still.size(), &features) != VP8_STATUS_OK) throw std::runtime_error("frame");
        alpha = alpha || features.has_alpha;
    }
    Bytes chunks = AnimationHeader(std::uint32_t(width), std::uint32_t(height), alpha);
    for (const FrameOnCanvas& f : frames) {
        WebPBitstreamFeatures features;
        // The same bytes passed this check in the loop above.
        WebPGetFeatures(f.Still.data(), f.Still.size(), &features);
        const Bytes frame = AnimationFrame(std::uint32_t(f.X), std::uint32_t(f.Y), std::uint32_t(features.width),
                                           std::uint32_t(features.height), ImageChunks(f.Still));
        chunks.insert(chunks.end(), frame.begin(), frame.end());
    }
    return RiffWebp(chunks);
}

std::uint32_t OverWhite(std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha) {
    // Adding 127 rounds to nearest: v = 50 with alpha 100 is 174.6 and gives 175. Alpha 0 gives
    // 255, alpha 255 gives v.
    const auto over = [alpha](unsigned v) { return (v * alpha + 255u * (255u - alpha) + 127u) / 255u; };
    return over(red) << 16 | over(green) << 8 | over(blue);
}

namespace {

Shown FromBgra(const std::uint8_t* bgra, int width, int height) {
    Shown s{width, height, {}};
    s.Pixels.reserve(std::size_t(width) * height);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i, bgra += 4)
        s.Pixels.push_back(OverWhite(bgra[0], bgra[1], bgra[2], bgra[3]));
    return s;
}

}  // namespace

Shown LibwebpShown(const Bytes& still) {
    int width = 0, height = 0;
    std::uint8_t* bgra = WebPDecodeBGRA(still.data(), still.size(), &width, &height);
    if (!bgra) throw std::runtime_error("libwebp cannot decode the file");
    Shown s = FromBgra(bgra, width, height);
    WebPFree(bgra);
    return s;
}

Shown AnimationShown(const Bytes& animated) {
    const WebPData data{animated.data(), animated.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // Colour not premultiplied by alpha, as OverWhite multiplies by it itself.
    options.color_mode = MODE_BGRA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) throw std::runtime_error("libwebp cannot read the animation");
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    const bool ok = WebPAnimDecoderGetNext(decoder, &canvas, &timestamp);
    Shown s;
    // The canvas belongs to the decoder, so it is converted before the delete. It spans the whole
    // animation, even if the first frame is smaller.
    if (ok) s = FromBgra(canvas, int(info.canvas_width), int(info.canvas_height));
    WebPAnimDecoderDelete(decoder);
    if (!ok) throw std::runtime_error("libwebp cannot decode the first frame");
    return s;
}

Shown SourceShown(const WebpPicture& picture) {
    if (picture.Alpha) return FromBgra(picture.Bgra.data(), picture.Width, picture.Height);
    WebpPicture opaque = picture;
    // Matches EncodeWebp, which drops these samples when the picture has no alpha; done on a copy.
    for (std::size_t i = 3; i < opaque.Bgra.size(); i += 4) opaque.Bgra[i] = 255;
    return FromBgra(opaque.Bgra.data(), opaque.Width, opaque.Height);
}

}  // namespace spitest
