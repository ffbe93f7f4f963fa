#pragma once
#include "app/SaveFormats.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegCrop.h"

namespace app {

// What decides whether a save can cut the shown picture's JPEG file without decoding it.
struct LosslessQuestion {
    const graphics::JpegLayout* Layout = nullptr;  // the shown picture's file, read as a JPEG; none otherwise
    bool ShownUnscaled = false;                    // the picture on show is the file's decode itself (100 %)
    int PictureWidth = 0, PictureHeight = 0;       // the picture on show
    graphics::Rect Cutout;                         // in the picture's pixels
    SaveFormat Format = SaveFormat::Bmp;           // what the save's name asks for
};

// A lossless cut: a Huffman-coded JPEG, upright as stored (no Exif orientation or 1), shown at
// 100 % at its stored size, the cut-out wholly inside it with its top left on the file's block
// grid, saved as JPEG.
bool SavesLosslessly(const LosslessQuestion& q);

}  // namespace app
