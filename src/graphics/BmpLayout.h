#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/ByteSource.h"

namespace graphics {

// Where a BMP file's pixels are and what picture they make, from its headers after every check.
struct BmpLayout {
    PixelFormat Format = PixelFormat::pf24bit;  // the picture's: 32-bit for converted bit fields
    std::vector<RGBQuad> Palette;
    int Width = 0, Height = 0;
    unsigned BitCount = 0;  // the file's
    bool TopDown = false;
    bool Rle4 = false, Rle8 = false;
    bool ConvertFields = false;  // bit fields other than the picture's own 5-5-5 and 8-8-8
    std::array<std::uint32_t, 3> Masks{};
    std::uint64_t PixelOffset = 0;  // where the pixel data starts in the file
    std::uint64_t PixelBytes = 0;   // how much of it to read: the header's image size or the rows, within the file
    std::uint64_t FileStride = 0;   // one file row, padded to 4 bytes

    bool Compressed() const { return Rle4 || Rle8; }
    // The file's rows have the picture's own layout, bottom row first: they can be read straight
    // into its pixel block.
    bool Direct() const { return !Compressed() && !ConvertFields && !TopDown; }
};

// Reads and checks the headers, masks and colour table of a non-empty file. Fails with
// "ビットマップイメージが不正です", "ストリームからの読み込みエラー" or "システム リソースが足りません"
// before anything of the picture's size is allocated.
BmpLayout ReadBmpLayout(ByteSource& source);

// Reads the file's row fileRow (0 = the first in the file) into row, a one-row picture of
// layout.Format and layout.Width: what the full read puts into that row, zero where the data
// ends. Uncompressed files only; buffer is scratch space kept between calls.
void ReadBmpRow(ByteSource& source, const BmpLayout& layout, int fileRow, std::vector<std::uint8_t>& buffer,
                TBitmap& row);

}  // namespace graphics
