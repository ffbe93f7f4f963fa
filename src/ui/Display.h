#pragma once
#include "graphics/Bitmap.h"

namespace ui {

// The screen's pixel format (what bitmaps take by default and what a saved BMP uses).
graphics::PixelFormat DisplayPixelFormat();

}  // namespace ui
