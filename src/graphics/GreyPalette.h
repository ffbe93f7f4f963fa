#pragma once
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// entries greys (2 to 256) evenly from black to white: the palette of a greyscale picture.
std::vector<RGBQuad> GreyPalette(int entries);

}  // namespace graphics
