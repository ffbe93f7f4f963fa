/*
 * Checks the question's values alone, reading no file; one failed condition rules the lossless cut
 * out.
 */
#include "app/LosslessRule.h"

namespace app {

bool SavesLosslessly(const LosslessQuestion& q) {
    const graphics::JpegLayout* l = q.Layout;
    if (!l || !q.ShownUnscaled || q.Format != SaveFormat::Jpeg || l->Arithmetic) return false;
    // Orientations 0 and 1 both pass.
    if (l->Orientation > 1 || l->Width != q.PictureWidth || l->Height != q.PictureHeight) return false;
    return graphics::CutsOnGrid(q.Cutout, l->Width, l->Height, l->GridWidth, l->GridHeight);
}

}  // namespace app
