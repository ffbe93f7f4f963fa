#include "app/LosslessRule.h"

namespace app {

bool SavesLosslessly(const LosslessQuestion& q) {
    const graphics::JpegLayout* l = q.Layout;
    if (!l || !q.ShownUnscaled || q.Format != SaveFormat::Jpeg || l->Arithmetic) return false;
    if (l->Orientation > 1 || l->Width != q.PictureWidth || l->Height != q.PictureHeight) return false;
    const graphics::Rect& r = q.Cutout;
    return r.Left >= 0 && r.Top >= 0 && r.Width() > 0 && r.Height() > 0 && r.Right <= l->Width &&
           r.Bottom <= l->Height && r.Left % l->GridWidth == 0 && r.Top % l->GridHeight == 0;
}

}  // namespace app
