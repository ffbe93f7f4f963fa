#pragma once
#include "graphics/Bitmap.h"

namespace ui {

// Draws source stretched onto the whole of target with GDI's halftone stretching, which
// dithers a deep picture into a palette display's few colours. A palette-format target
// without a palette gets the system's halftone palette.
void HalftoneStretch(graphics::TBitmap& target, const graphics::TBitmap& source);

}  // namespace ui
