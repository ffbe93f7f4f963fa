/*
 * Samples a large uncompressed picture one row at a time, so only a single full-width row and the
 * small sample are in memory. The layout read from the headers picks the path: run-length data has
 * no fixed row offsets, so it goes through the full reader, as does a picture that sampling would
 * not shrink.
 */
#include "graphics/BmpPreview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/BmpLayout.h"
#include "graphics/BmpReader.h"
#include "graphics/Stretch.h"

namespace graphics {

PictureSize ReadBmpPreview(ByteSource& source, int boxWidth, int boxHeight, TBitmap& picture) {
    if (source.Size() == 0) {
        picture.SetSize(0, 0);
        return {};
    }
    const BmpLayout layout = ReadBmpLayout(source);
    const PictureSize full{layout.Width, layout.Height};
    const PictureSize shown = FittedSize(full.Width, full.Height, boxWidth, boxHeight);
    // A 4000 x 3000 picture shown at 400 x 300 is sampled at 800 x 600; the file's own size is the
    // upper limit.
    const int width = std::min(full.Width, 2 * shown.Width), height = std::min(full.Height, 2 * shown.Height);
    if (layout.Compressed() || (width == full.Width && height == full.Height)) {
        ReadBmp(source, picture);
        return full;
    }
    TBitmap sample(layout.Format);
    sample.SetPalette(layout.Palette);
    sample.SetSize(width, height);
    TBitmap row(layout.Format), sampledRow(layout.Format);
    row.SetPalette(layout.Palette);
    sampledRow.SetPalette(layout.Palette);
    row.SetSize(full.Width, 1);
    sampledRow.SetSize(width, 1);
    std::vector<std::uint8_t> buffer;
    const auto rowBytes = static_cast<std::size_t>(sample.Stride());
    for (int y = 0; y < height; ++y) {
        // The source row in the middle of the rows this one stands for.
        const int sourceRow = static_cast<int>((2 * static_cast<std::int64_t>(y) + 1) * full.Height / (2 * height));
        // With 3000 rows sampled to 600, y = 0 takes source row 2, which is file row 2997 when
        // rows run bottom-up.
        const int fileRow = layout.TopDown ? sourceRow : full.Height - 1 - sourceRow;
        ReadBmpRow(source, layout, fileRow, buffer, row);
        StretchNearest(sampledRow, row);
        std::memcpy(sample.Scanline(y), sampledRow.ConstBits(), rowBytes);
    }
    // Handed over only after the last row, so a failed read leaves the caller's picture as it was.
    picture.Take(std::move(sample));
    return full;
}

}  // namespace graphics
