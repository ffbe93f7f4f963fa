#pragma once
#include <optional>
#include <string>

#include "graphics/Bitmap.h"

namespace ui {

// The picture the open dialog's preview shows for a file, by its extension: .bmp and .dib
// (our reader), .ico, .wmf and .emf (drawn by GDI), .jpg and .jpeg (libjpeg). Nothing for
// any other file or when the file can't be read.
std::optional<graphics::TBitmap> LoadPreviewPicture(const std::string& fileName);

// What the preview pane shows of a file: the picture reduced for a boxWidth x boxHeight pane,
// still at least the size it is shown at there (big JPEG files decoded at a smaller scale, big
// bitmaps read in the rows and columns the pane needs), and the picture's own size.
struct PanePicture {
    graphics::TBitmap Picture;
    int Width = 0, Height = 0;
    // The whole picture, where the reader made it anyway (a plug-in's): the "表示" window shows
    // it instead of reading the file again.
    std::optional<graphics::TBitmap> Full;
};
std::optional<PanePicture> LoadPanePicture(const std::string& fileName, int boxWidth, int boxHeight);

// Reduces the pane's picture to the size the pane shows it at in an areaWidth x areaHeight area,
// with GDI's halftone reduction the pane itself would use: the pane then draws it one to one.
// A picture that fits stays as it is.
void FitToPane(PanePicture& pane, int areaWidth, int areaHeight);

}  // namespace ui
