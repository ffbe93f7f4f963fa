/*
 * Converts runs of pixels between a bitmap's row formats and 32-bit values holding 0x00RRGGBB.
 * ExpandRow unpacks a run and PackRow stores one, so a change of format is the first followed by
 * the second. For formats of 8 bits or fewer, ExpandRow looks colours up in the palette and
 * PackRow asks a NearestColor for the index. Positions and counts are in pixels and are not
 * checked against the row, so the caller must keep x + count within it. NearestColor replaces its
 * remembered answer on a miss, so threads must not share one.
 */
#include "graphics/PixelRows.h"

#include <cstring>

namespace graphics {

namespace {

std::uint32_t PaletteColor(const std::vector<RGBQuad>& palette, unsigned index) {
    if (index >= palette.size()) return 0;  // an index beyond the table shows black
    const RGBQuad& q = palette[index];
    return q.Blue | (q.Green << 8) | (q.Red << 16);
}

}  // namespace

void ExpandRow(const std::uint8_t* row, PixelFormat format, const std::vector<RGBQuad>& palette,
               int x, int count, std::uint32_t* out) {
    switch (format) {
    case PixelFormat::pf1bit:
        for (int i = 0; i < count; ++i) {
            const int p = x + i;
            // The leftmost pixel is the highest bit: p = 10 reads byte 1 shifted right by 5.
            out[i] = PaletteColor(palette, (row[p >> 3] >> (7 - (p & 7))) & 1);
        }
        break;
    case PixelFormat::pf4bit:
        for (int i = 0; i < count; ++i) {
            const int p = x + i;
            // Even pixels sit in the high four bits: p = 5 reads the low half of byte 2.
            out[i] = PaletteColor(palette, (row[p >> 1] >> ((p & 1) ? 0 : 4)) & 0xF);
        }
        break;
    case PixelFormat::pf8bit: {
        std::uint32_t table[256];
        // Resolving all 256 byte values first leaves the pixel loop without a bounds check; values
        // beyond the palette become 0.
        for (unsigned k = 0; k < 256; ++k) table[k] = PaletteColor(palette, k);
        const std::uint8_t* s = row + x;
        for (int i = 0; i < count; ++i) out[i] = table[s[i]];
        break;
    }
    case PixelFormat::pf16bit: {
        const std::uint8_t* s = row + 2 * x;
        for (int i = 0; i < count; ++i, s += 2) {
            const unsigned v = s[0] | (s[1] << 8);
            const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
            // Repeating the top three bits below the five spreads 0…31 over the full 0…255: 31
            // gives 255 and 16 gives 132.
            out[i] = ((b << 3) | (b >> 2)) | (((g << 3) | (g >> 2)) << 8) | (((r << 3) | (r >> 2)) << 16);
        }
        break;
    }
    case PixelFormat::pf24bit: {
        const std::uint8_t* s = row + 3 * x;
        for (int i = 0; i < count; ++i, s += 3) out[i] = s[0] | (s[1] << 8) | (s[2] << 16);
        break;
    }
    case PixelFormat::pf32bit: {
        const std::uint8_t* s = row + 4 * x;
        for (int i = 0; i < count; ++i, s += 4) out[i] = s[0] | (s[1] << 8) | (s[2] << 16);
        break;
    }
    }
}

std::uint8_t NearestColor::Index(std::uint32_t bgrx, size_t usable) {
    // usable is part of the key because the same colour can have another nearest entry among 2
    // candidates than among 16.
    if (bgrx == lastColor_ && usable == lastUsable_) return lastIndex_;
    const int b = bgrx & 0xFF, g = (bgrx >> 8) & 0xFF, r = (bgrx >> 16) & 0xFF;
    int best = 0;
    long bestDistance = -1;
    const size_t count = palette_.size() < usable ? palette_.size() : usable;
    for (size_t k = 0; k < count; ++k) {
        const int db = palette_[k].Blue - b, dg = palette_[k].Green - g, dr = palette_[k].Red - r;
        const long d = static_cast<long>(db) * db + static_cast<long>(dg) * dg + static_cast<long>(dr) * dr;
        // The strict comparison keeps the lowest index among equal distances; with no candidates,
        // best stays 0.
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(k);
            if (d == 0) break;
        }
    }
    lastColor_ = bgrx;
    lastUsable_ = usable;
    lastIndex_ = static_cast<std::uint8_t>(best);
    return lastIndex_;
}

void PackRow(std::uint8_t* row, PixelFormat format, NearestColor& nearest, int x, int count,
             const std::uint32_t* in) {
    switch (format) {
    case PixelFormat::pf1bit:
        for (int i = 0; i < count; ++i) {
            const int p = x + i;
            const std::uint8_t mask = static_cast<std::uint8_t>(0x80 >> (p & 7));
            // Only the masked bit changes, so pixels outside the run that share the byte survive.
            if (nearest.Index(in[i], 2) & 1) row[p >> 3] |= mask;
            else row[p >> 3] &= static_cast<std::uint8_t>(~mask);
        }
        break;
    case PixelFormat::pf4bit:
        for (int i = 0; i < count; ++i) {
            const int p = x + i;
            const std::uint8_t v = nearest.Index(in[i], 16) & 0xF;
            std::uint8_t& byte = row[p >> 1];
            byte = (p & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | v)
                           : static_cast<std::uint8_t>((byte & 0x0F) | (v << 4));
        }
        break;
    case PixelFormat::pf8bit:
        for (int i = 0; i < count; ++i) row[x + i] = nearest.Index(in[i]);
        break;
    case PixelFormat::pf16bit: {
        std::uint8_t* d = row + 2 * x;
        for (int i = 0; i < count; ++i, d += 2) {
            const std::uint32_t c = in[i];
            // Each channel drops its low three bits, so 132 becomes 16, which ExpandRow turns back
            // into 132; bit 15 stays 0.
            const unsigned v = ((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) | (((c >> 19) & 0x1F) << 10);
            d[0] = static_cast<std::uint8_t>(v);
            d[1] = static_cast<std::uint8_t>(v >> 8);
        }
        break;
    }
    case PixelFormat::pf24bit: {
        std::uint8_t* d = row + 3 * x;
        for (int i = 0; i < count; ++i, d += 3) {
            d[0] = static_cast<std::uint8_t>(in[i]);
            d[1] = static_cast<std::uint8_t>(in[i] >> 8);
            d[2] = static_cast<std::uint8_t>(in[i] >> 16);
        }
        break;
    }
    case PixelFormat::pf32bit:
        std::memcpy(row + 4 * x, in, 4 * static_cast<size_t>(count));  // little-endian B,G,R,0
        break;
    }
}

}  // namespace graphics
