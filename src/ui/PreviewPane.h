#pragma once
#include <string>

#include "graphics/Bitmap.h"
#include "ui/Win.h"

namespace ui {

// Paints the open dialog's preview pane (an owner-drawn static): the picture centred, scaled
// down to fit with its aspect kept when larger, or "(なし)" when there is none.
void DrawPreviewPane(const DRAWITEMSTRUCT& item, const graphics::TBitmap* picture);

// Shows the picture at full size in a window of its own, modal to owner, sized to the picture
// up to the screen's work area; Esc or the close box ends it.
void ShowFullSizePicture(HWND owner, const graphics::TBitmap& picture, const std::string& caption);

}  // namespace ui
