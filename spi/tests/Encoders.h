#pragma once
// Test pictures made in code: PNG files through libpng's writer, JPEG files through libjpeg's
// compressor, and the small tools the decoder tests share.
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace spitest {

using Bytes = std::vector<std::uint8_t>;

// A value in [0, max] that changes from pixel to pixel and channel to channel, the same on every
// run.
unsigned Sample(unsigned x, unsigned y, unsigned channel, unsigned max);

struct PngPicture {
    int Width = 0, Height = 0;
    int ColourType = PNG_COLOR_TYPE_RGB;
    int Depth = 8;
    bool Interlaced = false;
    std::vector<png_color> Palette;           // palette pictures
    std::vector<std::uint8_t> PaletteAlpha;   // their tRNS
    std::optional<png_color_16> Transparent;  // tRNS of grey and RGB pictures
    std::optional<png_uint_32> PixelsPerMetre;  // pHYs, the same both ways
    std::vector<std::uint16_t> Samples;       // top row first, channels of a pixel together
    int Channels() const;
    std::uint16_t At(int x, int y, int channel) const { return Samples[(std::size_t(y) * Width + x) * Channels() + channel]; }
};

// A picture of the colour type and depth filled with Sample values (palette: a palette of
// 2^depth entries, index values over all of them).
PngPicture PatternPng(int width, int height, int colourType, int depth, bool interlaced = false);

Bytes WritePng(const PngPicture& picture);

// What a viewer shows for pixel (x, y) of the picture over a white page, as 0xRRGGBB: samples
// scaled to 8 bits (16-bit ones rounded), then alpha (or tRNS) composited over white.
std::uint32_t ShownColour(const PngPicture& picture, int x, int y);

// Rewrites the CRC of the chunk whose length field starts at offset at (after its data changed).
void FixChunkCrc(Bytes& png, std::size_t at);

struct JpegPicture {
    int Width = 0, Height = 0;
    J_COLOR_SPACE Input = JCS_RGB;   // the samples: JCS_RGB, JCS_GRAYSCALE or JCS_CMYK
    J_COLOR_SPACE Stored = JCS_YCbCr;  // as the file keeps them
    bool Progressive = false;
    int Quality = 95;
    bool FullChroma = false;  // every component at full resolution
    std::optional<bool> AdobeMarker;  // the library's choice when empty
    std::vector<Bytes> App1;  // APP1 payloads, in order
    std::vector<jpeg_scan_info> Scans;  // a scan script of our own, when not empty
    std::vector<std::uint8_t> Samples;  // top row first
    int Components() const { return Input == JCS_GRAYSCALE ? 1 : Input == JCS_CMYK ? 4 : 3; }
};

Bytes WriteJpeg(const JpegPicture& picture);

// A greyscale progressive JPEG of width x height with one DC scan (of a 16 x 16 picture: its data
// ends early) and then emptyScans AC scans without data: a few bytes each, yet each makes the
// decoder go over every block of the picture.
Bytes EmptyScansJpeg(int width, int height, int emptyScans);

// An APP1 Exif payload whose first directory holds the orientation tag after two others.
Bytes ExifWithOrientation(int orientation, bool littleEndian);

}  // namespace spitest
