#pragma once
#include <vector>

#include "graphics/Bitmap.h"

namespace ui {

// The screen's pixel format (what bitmaps take by default and what a saved BMP uses).
graphics::PixelFormat DisplayPixelFormat();

// The system's halftone palette, which palette displays show deep pictures through.
std::vector<graphics::RGBQuad> HalftonePalette();

}  // namespace ui
