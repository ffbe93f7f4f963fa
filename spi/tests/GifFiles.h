#pragma once
// GIF files made in code, every byte chosen by the test: the screen, colour maps, graphic
// control extensions, frames at any place and size, interlaced or not, and LZW data written
// code by code at the widths giflib reads them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace spitest {

using Bytes = std::vector<std::uint8_t>;

struct GifColour {
    std::uint8_t Red = 0, Green = 0, Blue = 0;
};

// A map of 2^bits colours, each different from the others and from black and white.
std::vector<GifColour> GifMap(int bits, unsigned seed = 0);

struct GifFrame {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    std::vector<GifColour> LocalMap;  // none when empty; written padded with black to 2^n entries
    std::optional<int> Transparent;   // written in a graphic control extension before the frame
    bool Control = false;             // that extension even without a transparent index
    int CodeSize = 0;                 // the LZW minimum code size: 0 for the map's bits, at least 2
    std::vector<std::uint8_t> Pixels;  // top row first, as shown (not in interlaced order)
    Bytes Data;  // when not empty, written instead of encoding Pixels: code size byte and blocks
};

struct GifPicture {
    int Width = 0, Height = 0;  // the logical screen
    std::vector<GifColour> GlobalMap;  // as LocalMap
    int Background = 0;
    bool Gif87 = false;
    Bytes BeforeFrames;  // records written after the screen, before the first frame's
    std::vector<GifFrame> Frames;
};

Bytes WriteGif(const GifPicture& picture);

// A graphic control extension, with the transparent index when given.
Bytes ControlExtension(std::optional<int> transparent);

// LZW codes packed as giflib unpacks them: each at the width the reader has reached.
class LzwWriter {
public:
    explicit LzwWriter(int codeSize);
    void Put(int code);
    void Clear() { Put(clear_); }
    void End() { Put(clear_ + 1); }
    // Literal pixels, a clear code whenever the table would make the codes wider: no code stands
    // for more than one pixel.
    void Literals(const std::vector<std::uint8_t>& pixels);
    // The code size byte, the codes in blocks of up to 255 bytes, the terminator.
    Bytes Finish();

private:
    int codeSize_, clear_;
    int running_, bits_, limit_;  // the reader's next code, code width and width limit
    int sinceClear_ = 0;
    std::uint32_t pending_ = 0;
    int pendingBits_ = 0;
    Bytes codes_;
};

// A frame's data standing for at least count pixels of value, in few bytes: each code after a
// clear stands for one pixel more than the last, and once the table is full the longest is
// repeated.
Bytes LongRunData(int codeSize, std::uint8_t value, std::uint64_t count);

// The pixels as an LZW encoder writes them that sends one clear code at the start and never
// again: once the table holds 4096 entries it goes on with the full table, adding none ("deferred
// clear", which the format allows and browsers read). Also tells how many codes it wrote.
Bytes DeferredClearData(int codeSize, const std::vector<std::uint8_t>& pixels, std::size_t* codes = nullptr);

}  // namespace spitest
