#include "cutout/CutoutGeometry.h"

namespace cutout {

graphics::Rect CutoutRect(ScreenPoint cutoutClientOrigin, ScreenPoint pictureOrigin, int clientWidth,
                          int clientHeight) {
    const int left = cutoutClientOrigin.X - pictureOrigin.X;
    const int top = cutoutClientOrigin.Y - pictureOrigin.Y;
    return graphics::Rect{left, top, left + clientWidth, top + clientHeight};
}

void RenderCutout(graphics::TBitmap& target, const graphics::TBitmap& picture, const graphics::Rect& rect) {
    target.CopyRect(graphics::Rect{0, 0, target.Width(), target.Height()}, target,
                    graphics::Rect{0, 0, target.Width(), target.Height()}, graphics::CopyMode::Blackness);
    target.CopyRect(graphics::Rect{0, 0, rect.Width(), rect.Height()}, picture, rect);
}

}  // namespace cutout
