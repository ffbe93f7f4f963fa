#pragma once
#include <optional>
#include <string>

#include "graphics/Bitmap.h"

namespace ui {

// The picture the open dialog's preview shows for a file, by its extension: .bmp and .dib
// (our reader), .ico, .wmf and .emf (drawn by GDI), .jpg and .jpeg (libjpeg). Nothing for
// any other file or when the file can't be read.
std::optional<graphics::TBitmap> LoadPreviewPicture(const std::string& fileName);

}  // namespace ui
