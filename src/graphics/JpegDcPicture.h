#pragma once
// The eighth-size picture of a baseline JPEG from each block's DC coefficient alone, for
// previews. A full decoder must find and place every AC coefficient, transform every block and
// upsample the colour; this only steps over the AC codes, so a camera picture's preview costs
// little more than one pass over its compressed bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <optional>

#include <jpeglib.h>

#include "graphics/Bitmap.h"
#include "graphics/ByteSource.h"

namespace graphics::jpegdc {

// A Huffman table as the file gives it: the number of codes of each length 1..16 ([0] unused),
// then the symbols in the order of their codes.
struct HuffmanTable {
    std::array<std::uint8_t, 17> Counts{};
    std::array<std::uint8_t, 256> Symbols{};
};

struct Component {
    int H = 1, V = 1;              // sampling factors, 1..4
    int Channel = 0;               // 0 Y (or grey), 1 Cb, 2 Cr
    std::uint16_t DcQuant = 1;     // the first entry of the component's quantisation table
    HuffmanTable Dc, Ac;
};

// A frame whose one scan holds every component (a single grey one, or Y, Cb and Cr in any
// order), sequential and Huffman-coded with 8-bit samples.
struct Frame {
    int Width = 0, Height = 0;
    int Count = 0;                  // components, 1 or 3, in the scan's order
    std::array<Component, 3> Components;
    unsigned RestartInterval = 0;   // MCUs between restart markers; 0 for none
};

// The frame of a file whose header libjpeg has read, when it is one the function below decodes:
// grey or YCbCr, baseline or extended sequential with Huffman codes and 8-bit samples, every
// component in the first scan, every table given. Its scan's data then start at
// header.src->next_input_byte.
std::optional<Frame> FrameOf(const jpeg_decompress_struct& header);

// Decodes the scan whose entropy-coded data start the window into a (Width + 7) / 8 by
// (Height + 7) / 8 picture: 8-bit with a grey palette for one component, else 24-bit. Each pixel
// is its block's mean, computed as libjpeg's eighth-scale decode computes it; subsampled colour
// is repeated over the pixels it covers.
// Returns false, leaving `picture` as it was, wherever the data is not clean (a table that is no
// Huffman code, a code no table holds, a restart marker missing or out of turn, data cut short),
// so a full decoder with its own ways of mending damage can take over. A failing source's
// exception passes through, the picture again as it was.
bool ReadDcPicture(const Frame& frame, ByteWindow& scan, TBitmap& picture);
// The same for data in memory.
bool ReadDcPicture(const Frame& frame, const std::uint8_t* data, std::size_t size, TBitmap& picture);

}  // namespace graphics::jpegdc
