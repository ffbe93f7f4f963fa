#pragma once
#include <cstdint>
#include <vector>

#include "graphics/Bitmap.h"

namespace graphics {

// Row conversion through 32-bit B,G,R,0 pixels (0x00RRGGBB as a uint32): the one path every
// format conversion takes, so each format needs a reader and a writer only.

// Reads count pixels from x of a row in the given format into out.
void ExpandRow(const std::uint8_t* row, PixelFormat format, const std::vector<RGBQuad>& palette,
               int x, int count, std::uint32_t* out);

// Finds palette entries for colours; remembers the last answer, as neighbours repeat.
class NearestColor {
public:
    explicit NearestColor(const std::vector<RGBQuad>& palette) : palette_(palette) {}
    // Only the first usable entries are candidates: a palette may be longer than a 1-bit or
    // 4-bit pixel can name.
    std::uint8_t Index(std::uint32_t bgrx, size_t usable = 256);

private:
    const std::vector<RGBQuad>& palette_;
    std::uint32_t lastColor_ = 0xFFFFFFFF;
    size_t lastUsable_ = 0;
    std::uint8_t lastIndex_ = 0;
};

// Writes count pixels at x of a row in the given format (palette formats take the nearest
// palette entry).
void PackRow(std::uint8_t* row, PixelFormat format, NearestColor& nearest, int x, int count,
             const std::uint32_t* in);

inline std::uint32_t ToBgrx(TColor c) {
    return static_cast<std::uint32_t>(GetB(c)) | (GetG(c) << 8) | (GetR(c) << 16);
}

}  // namespace graphics
