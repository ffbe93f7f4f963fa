#pragma once
#include "graphics/Bitmap.h"
#include "graphics/ViewTiles.h"

namespace cutout {

struct ScreenPoint {
    int X = 0, Y = 0;
};

// The rectangle of the displayed picture that lies under the cut-out window's client area:
// where that client area is on screen, relative to where the picture's top-left pixel is.
graphics::Rect CutoutRect(ScreenPoint cutoutClientOrigin, ScreenPoint pictureOrigin, int clientWidth,
                          int clientHeight);

// The paint routine's work on one target: black everywhere, then the shown picture's pixels
// under the rectangle, 1:1 at the target's top-left (what lies off the picture stays black, and
// a target smaller than the rectangle gets its top-left part). The picture is read through the
// cache its window paints from.
void RenderCutout(graphics::TBitmap& target, graphics::ViewTiles& picture, const graphics::Rect& rect);

}  // namespace cutout
