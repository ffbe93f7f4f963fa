#include "graphics/Stretch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "graphics/PixelRows.h"

namespace graphics {

namespace {

// First source index for each target index of first … first + count (one more than asked, for
// the end of the last): floor(i * from / to).
std::vector<int> SourceIndex(int to, int from, int first, int count) {
    std::vector<int> index(static_cast<size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) index[i] = static_cast<int>(static_cast<std::int64_t>(first + i) * from / to);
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

// Makes each target row whose source row differs from the row above's with makeRow(y, sourceRow);
// a row taking the same source row as the one above is a copy of it.
template <class MakeRow>
void ForEachNewRow(TBitmap& target, const std::vector<int>& rows, size_t rowBytes, MakeRow makeRow) {
    for (int y = 0; y + 1 < static_cast<int>(rows.size()); ++y) {
        if (y > 0 && rows[y] == rows[y - 1])
            std::memcpy(target.Scanline(y), target.Scanline(y - 1), rowBytes);
        else
            makeRow(y, rows[y]);
    }
}

// Same pixel format (8 bits or more, same palette): whole pixels gathered byte-wise.
void StretchSameFormat(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                       const std::vector<int>& rows) {
    const int bytes = BitsPerPixel(source.Format()) / 8;
    const int width = static_cast<int>(cols.size()) - 1;
    const size_t rowBytes = static_cast<size_t>(width) * bytes;
    std::vector<int> offsets(width);
    for (int x = 0; x < width; ++x) offsets[x] = cols[x] * bytes;
    ForEachNewRow(target, rows, rowBytes, [&](int y, int sourceRow) {
        std::uint8_t* dst = target.Scanline(y);
        const std::uint8_t* src = source.Scanline(sourceRow);
        switch (bytes) {
        case 1: GatherRow<1>(dst, src, offsets, width); break;
        case 2: GatherRow<2>(dst, src, offsets, width); break;
        case 3: GatherRow24(dst, src, offsets, width, 3 * source.Width() - 4); break;
        default: GatherRow<4>(dst, src, offsets, width); break;
        }
    });
}

// A 24-bit source onto a 32-bit target (the usual display): each pixel's three bytes taken
// straight into B,G,R,0, with no row expanded first, as a shrink would expand columns it drops.
void Stretch24To32(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                   const std::vector<int>& rows) {
    const int width = static_cast<int>(cols.size()) - 1;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const int lastWordOffset = 3 * source.Width() - 4;  // the last pixel read as a 4-byte word
    std::vector<int> offsets(width);
    for (int x = 0; x < width; ++x) offsets[x] = cols[x] * 3;
    ForEachNewRow(target, rows, rowBytes, [&](int y, int sourceRow) {
        std::uint8_t* dst = target.Scanline(y);
        const std::uint8_t* src = source.Scanline(sourceRow);
        int x = 0;
        for (; x < width && offsets[x] <= lastWordOffset; ++x) {
            std::uint32_t word;
            std::memcpy(&word, src + offsets[x], 4);
            word &= 0x00FFFFFFu;  // little-endian: B, G, R and the next pixel's byte dropped
            std::memcpy(dst + 4 * x, &word, 4);
        }
        for (; x < width; ++x) {
            const std::uint8_t* s = src + offsets[x];
            const std::uint8_t pixel[4] = {s[0], s[1], s[2], 0};
            std::memcpy(dst + 4 * x, pixel, 4);
        }
    });
}

// Any formats: each needed source row expanded once to 32-bit colours, gathered, packed.
void StretchConverting(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                       const std::vector<int>& rows) {
    const int width = static_cast<int>(cols.size()) - 1;
    const size_t rowBytes = (static_cast<size_t>(width) * BitsPerPixel(target.Format()) + 7) / 8;
    // Only the source columns the target takes are expanded.
    const int base = cols[0], span = cols[width - 1] - base + 1;
    std::vector<std::uint32_t> srcRow(span), dstRow(width);
    NearestColor nearest(target.Palette());
    ForEachNewRow(target, rows, rowBytes, [&](int y, int sourceRow) {
        ExpandRow(source.Scanline(sourceRow), source.Format(), source.Palette(), base, span, srcRow.data());
        for (int x = 0; x < width; ++x) dstRow[x] = srcRow[cols[x] - base];
        PackRow(target.Scanline(y), target.Format(), nearest, 0, width, dstRow.data());
    });
}

// 1-bit source made smaller: a target pixel takes the darker of the two colours when any pixel
// of the source block it covers has it, so thin black lines survive whichever palette entry
// holds black.
void ShrinkMonochrome(TBitmap& target, const TBitmap& source, const std::vector<int>& cols,
                      const std::vector<int>& rows) {
    const int width = static_cast<int>(cols.size()) - 1;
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
    for (int y = 0; y + 1 < static_cast<int>(rows.size()); ++y) {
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

void StretchNearestPart(TBitmap& target, const TBitmap& source, int width, int height, Rect rect) {
    if (source.Empty() || width <= 0 || height <= 0) return;
    rect.Left = std::max(rect.Left, 0), rect.Top = std::max(rect.Top, 0);
    rect.Right = std::min({rect.Right, width, rect.Left + target.Width()});
    rect.Bottom = std::min({rect.Bottom, height, rect.Top + target.Height()});
    if (rect.Width() <= 0 || rect.Height() <= 0) return;
    const std::vector<int> cols = SourceIndex(width, source.Width(), rect.Left, rect.Width());
    const std::vector<int> rows = SourceIndex(height, source.Height(), rect.Top, rect.Height());
    const int bits = BitsPerPixel(source.Format());
    const bool shrinking = width < source.Width() || height < source.Height();
    if (source.Format() == PixelFormat::pf1bit && shrinking) {
        ShrinkMonochrome(target, source, cols, rows);
    } else if (source.Format() == target.Format() && bits >= 8 && (bits > 8 || source.Palette() == target.Palette())) {
        StretchSameFormat(target, source, cols, rows);
    } else if (source.Format() == PixelFormat::pf24bit && target.Format() == PixelFormat::pf32bit) {
        Stretch24To32(target, source, cols, rows);
    } else {
        StretchConverting(target, source, cols, rows);
    }
    target.Changed();
}

void StretchNearest(TBitmap& target, const TBitmap& source) {
    if (target.Empty() || source.Empty()) return;
    StretchNearestPart(target, source, target.Width(), target.Height(), Rect{0, 0, target.Width(), target.Height()});
}

}  // namespace graphics
