#include "graphics/Stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/PixelRows.h"

namespace graphics {

namespace {

// First source index for each target index: floor(i * from / to).
std::vector<int> SourceIndex(int to, int from) {
    std::vector<int> index(static_cast<size_t>(to) + 1);
    for (int i = 0; i <= to; ++i) index[i] = static_cast<int>(static_cast<std::int64_t>(i) * from / to);
    return index;
}

template <int Bytes>
void GatherRow(std::uint8_t* dst, const std::uint8_t* src, const std::vector<int>& offsets, int width) {
    for (int x = 0; x < width; ++x) std::memcpy(dst + x * Bytes, src + offsets[x], Bytes);
}

// Three-byte pixels moved as one four-byte word each, the spare byte overwritten by the next
// pixel; only words that stay within the source's pixels are read that way.
void GatherRow24(std::uint8_t* dst, const std::uint8_t* src, const std::vector<int>& offsets, int width,
                 int lastWordOffset) {
    int x = 0;
    for (; x + 1 < width && offsets[x] <= lastWordOffset; ++x) std::memcpy(dst + 3 * x, src + offsets[x], 4);
    for (; x < width; ++x) std::memcpy(dst + 3 * x, src + offsets[x], 3);
}

// Same pixel format (8 bits or more, same palette): whole pixels gathered byte-wise.
void StretchSameFormat(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                       const std::vector<int>& rows) {
    const int bytes = BitsPerPixel(source.Format()) / 8;
    const int width = target.Width();
    std::vector<int> offsets(width);
    for (int x = 0; x < width; ++x) offsets[x] = cols[x] * bytes;
    for (int y = 0; y < target.Height(); ++y) {
        std::uint8_t* dst = target.Scanline(y);
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(dst, target.Scanline(y - 1), static_cast<size_t>(target.Stride()));
            continue;
        }
        const std::uint8_t* src = source.Scanline(rows[y]);
        switch (bytes) {
        case 1: GatherRow<1>(dst, src, offsets, width); break;
        case 2: GatherRow<2>(dst, src, offsets, width); break;
        case 3: GatherRow24(dst, src, offsets, width, 3 * source.Width() - 4); break;
        default: GatherRow<4>(dst, src, offsets, width); break;
        }
    }
}

// Any formats: each needed source row expanded once to 32-bit colours, gathered, packed.
void StretchConverting(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                       const std::vector<int>& rows) {
    const int width = target.Width();
    std::vector<std::uint32_t> srcRow(source.Width()), dstRow(width);
    NearestColor nearest(target.Palette());
    for (int y = 0; y < target.Height(); ++y) {
        if (y > 0 && rows[y] == rows[y - 1]) {
            std::memcpy(target.Scanline(y), target.Scanline(y - 1), static_cast<size_t>(target.Stride()));
            continue;
        }
        ExpandRow(source.Scanline(rows[y]), source.Format(), source.Palette(), 0, source.Width(), srcRow.data());
        for (int x = 0; x < width; ++x) dstRow[x] = srcRow[cols[x]];
        PackRow(target.Scanline(y), target.Format(), nearest, 0, width, dstRow.data());
    }
}

// 1-bit source made smaller: a target pixel takes the darker of the two colours when any pixel
// of the source block it covers has it, so thin black lines survive whichever palette entry
// holds black.
void ShrinkMonochrome(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                      const std::vector<int>& rows) {
    const int width = target.Width();
    std::vector<std::uint8_t> bits(width);
    std::vector<std::uint32_t> dstRow(width);
    NearestColor nearest(target.Palette());
    std::uint32_t paletteColor[2] = {0, 0};
    int brightness[2] = {0, 0};
    for (int k = 0; k < 2 && k < static_cast<int>(source.Palette().size()); ++k) {
        const RGBQuad& q = source.Palette()[k];
        paletteColor[k] = q.Blue | (q.Green << 8) | (q.Red << 16);
        brightness[k] = 299 * q.Red + 587 * q.Green + 114 * q.Blue;
    }
    // Indices are flipped so the darker entry is 0 and an AND keeps it.
    const int darkIndex = brightness[1] < brightness[0] ? 1 : 0;
    const auto bitAt = [darkIndex](const std::uint8_t* row, int x) {
        return ((row[x >> 3] >> (7 - (x & 7))) & 1) ^ darkIndex;
    };
    for (int y = 0; y < target.Height(); ++y) {
        std::fill(bits.begin(), bits.end(), 1);
        const int lastRow = std::max(rows[y] + 1, rows[y + 1]);
        for (int sy = rows[y]; sy < lastRow && sy < source.Height(); ++sy) {
            const std::uint8_t* src = source.Scanline(sy);
            for (int x = 0; x < width; ++x) {
                const int lastCol = std::max(cols[x] + 1, cols[x + 1]);
                for (int sx = cols[x]; sx < lastCol && sx < source.Width(); ++sx) bits[x] &= bitAt(src, sx);
            }
        }
        for (int x = 0; x < width; ++x) dstRow[x] = paletteColor[bits[x] ^ darkIndex];
        PackRow(target.Scanline(y), target.Format(), nearest, 0, width, dstRow.data());
    }
}

}  // namespace

void StretchNearest(TBitmap& target, const TBitmap& source) {
    if (target.Empty() || source.Empty()) return;
    const std::vector<int> cols = SourceIndex(target.Width(), source.Width());
    const std::vector<int> rows = SourceIndex(target.Height(), source.Height());
    const int bits = BitsPerPixel(source.Format());
    const bool shrinking = target.Width() < source.Width() || target.Height() < source.Height();
    if (source.Format() == PixelFormat::pf1bit && shrinking) {
        ShrinkMonochrome(target, source, cols, rows);
    } else if (source.Format() == target.Format() && bits >= 8 && (bits > 8 || source.Palette() == target.Palette())) {
        StretchSameFormat(target, source, cols, rows);
    } else {
        StretchConverting(target, source, cols, rows);
    }
    target.Changed();
}

}  // namespace graphics
