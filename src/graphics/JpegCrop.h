#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// What decides whether a JPEG file can be cut without decoding: its size as stored, its block
// grid (the iMCU: 8 pixels times the largest sampling factor each way, so 8 to 32: 16x16 for
// 4:2:0, 32x8 for `cjpeg -sample 4x1`, 24x16 for 3x2), its coding and the Exif orientation that
// turns it upright for showing.
struct JpegLayout {
    int Width = 0, Height = 0;
    int GridWidth = 8, GridHeight = 8;
    bool Arithmetic = false;
    bool Subsampled = false;  // a colour component has fewer samples than the luminance
    int Orientation = 0;      // 0 without an Exif block, else 1..8
};

// A cut the file allows without decoding: the rectangle not empty, its top left on the block grid
// (elsewhere the library would move it onto the grid and widen it) and the whole of it inside
// the picture as stored.
bool CutsOnGrid(const Rect& rect, int width, int height, int gridWidth, int gridHeight);

// The layout from the file's headers; none for data libjpeg cannot read as a JPEG.
std::optional<JpegLayout> ReadJpegLayout(const std::uint8_t* data, std::size_t size);

// The rectangle of the file cut out without decoding: the same coefficients and quantisation
// tables, exactly the rectangle's size (its right and bottom edges may cut through blocks), an
// ICC profile kept and every other optional marker (Exif, XMP, comments) dropped. The
// rectangle's top left must lie on the grid and the rectangle inside the picture. The bytes are
// what `jpegtran -copy icc -crop WxH+X+Y` writes. Fails with base::Exception, also for a source
// whose cut holds coefficients a baseline Huffman file cannot (an AC coefficient beyond ±1023 or
// a DC one outside -1024..1023, which only arithmetic-coded or hand-made files have).
std::vector<std::uint8_t> CropJpegLossless(const std::uint8_t* data, std::size_t size, Rect rect);

}  // namespace graphics
