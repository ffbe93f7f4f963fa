#pragma once
// Test WebP files made in code with the system's libwebp encoder, animations put together chunk by
// chunk, and what libwebp's own decoders show for them over a white page: the truth the decoder
// is held to.
#include <cstdint>
#include <vector>

#include "Encoders.h"

namespace spitest {

// B, G, R, A samples, top row first.
struct WebpPicture {
    int Width = 0, Height = 0;
    bool Alpha = false;  // encoded with its alpha; without, the A samples are ignored
    std::vector<std::uint8_t> Bgra;
};

// Smooth shading with some noise; with alpha, clear and opaque patches and every level between.
WebpPicture PatternWebp(int width, int height, bool alpha);

struct WebpOptions {
    bool Lossless = false;
    float Quality = 90;  // lossy: quality; lossless: effort
    int Method = 4;      // 0 (fast) to 6 (small)
};

// A still file: lossy (VP8, with an ALPH chunk under VP8X for alpha) or lossless (VP8L). Lossless
// keeps even the colour of clear pixels.
Bytes EncodeWebp(const WebpPicture& picture, const WebpOptions& options = {});

// A RIFF chunk: four-character code, little-endian length, payload, pad byte to an even length.
Bytes Chunk(const char* fourcc, const Bytes& payload);
// A RIFF WEBP file of the chunks.
Bytes RiffWebp(const Bytes& chunks);
// The chunks of a still file that carry its picture: ALPH and VP8, or VP8L.
Bytes ImageChunks(const Bytes& still);
// VP8X with the animation flag (and alpha) for a canvas of width x height, then ANIM.
Bytes AnimationHeader(std::uint32_t width, std::uint32_t height, bool alpha);
// An ANMF chunk for a frame of width x height at (x, y) (even), of the image chunks.
Bytes AnimationFrame(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height, const Bytes& image);

struct FrameOnCanvas {
    Bytes Still;  // a still file: its size is the frame's
    int X = 0, Y = 0;
};

// An animation of the frames on a canvas of width x height.
Bytes AnimatedWebp(int width, int height, const std::vector<FrameOnCanvas>& frames);

// A pixel over white with the plug-ins' rounding, as 0xRRGGBB.
std::uint32_t OverWhite(std::uint8_t blue, std::uint8_t green, std::uint8_t red, std::uint8_t alpha);

// Pixels as 0xRRGGBB, top row first.
struct Shown {
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Pixels;
    std::uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
};

// What a still file shows over white by libwebp's simple decoder (WebPDecodeBGRA).
Shown LibwebpShown(const Bytes& still);
// The first frame of an animation as libwebp's animation decoder composes it, over white.
Shown AnimationShown(const Bytes& animated);
// The source picture over white (what a lossless file must show).
Shown SourceShown(const WebpPicture& picture);

}  // namespace spitest
