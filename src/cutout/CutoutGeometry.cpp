/*
 * Finds which part of the picture lies under the cut-out window and paints it. CutoutRect turns
 * screen positions into the picture's coordinates, in which RenderCutout takes its rectangle.
 */
#include "cutout/CutoutGeometry.h"

namespace cutout {

graphics::Rect CutoutRect(ScreenPoint cutoutClientOrigin, ScreenPoint pictureOrigin, int clientWidth,
                          int clientHeight) {
    // Negative when the window begins left of the picture: 90 against 100 gives -10.
    const int left = cutoutClientOrigin.X - pictureOrigin.X;
    const int top = cutoutClientOrigin.Y - pictureOrigin.Y;
    return graphics::Rect{left, top, left + clientWidth, top + clientHeight};
}

void RenderCutout(graphics::TBitmap& target, graphics::ViewTiles& picture, const graphics::Rect& rect) {
    target.FillRect(graphics::Rect{0, 0, target.Width(), target.Height()}, graphics::clBlack);
    picture.Draw(target, rect);
}

}  // namespace cutout
