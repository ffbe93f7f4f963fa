#pragma once
#include "graphics/Bitmap.h"

namespace graphics {

// Draws source stretched onto the whole of target, keeping target's size and pixel format:
// nearest neighbour, target pixel (x, y) taking source pixel (x·sw/dw, y·sh/dh) rounded down,
// so rows and columns are repeated or dropped and colours never blended. A 1-bit source that
// shrinks ANDs the pixels it drops with the one it keeps, so thin black lines survive.
void StretchNearest(TBitmap& target, const TBitmap& source);

// The part of that stretch that falls in rect of a target of width × height, drawn onto target's
// top left (target at least rect's size, in the pixel format the whole target would have):
// exactly the pixels StretchNearest gives there, without the rest being made.
void StretchNearestPart(TBitmap& target, const TBitmap& source, int width, int height, Rect rect);

}  // namespace graphics
