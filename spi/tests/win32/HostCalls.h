#pragma once
// What the Win32 tests of the bundled plug-ins share: pixels as 0xRRGGBB, the blocks a
// GetPicture hands over turned into a bitmap, and a progress callback that records its calls.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/DibBlocks.h"
#include "ui/Win.h"

namespace spitest {

// A pixel of the host's decode as 0xRRGGBB.
inline std::uint32_t Rgb(const graphics::TBitmap& b, int x, int y) {
    const graphics::TColor c = b.Pixel(x, y);
    return std::uint32_t(graphics::GetR(c)) << 16 | graphics::GetG(c) << 8 | graphics::GetB(c);
}

// The largest difference of the two colours' channels.
inline int Distance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return worst;
}

// The two blocks a GetPicture handed over, turned into a bitmap as the host does; freed.
inline bool FromBlocks(HANDLE info, HANDLE bits, graphics::TBitmap& bitmap) {
    const auto* i = static_cast<const std::uint8_t*>(LocalLock(info));
    const auto* b = static_cast<const std::uint8_t*>(LocalLock(bits));
    const bool ok = graphics::DibFromBlocks(i, LocalSize(info), b, LocalSize(bits), bitmap);
    LocalUnlock(info), LocalUnlock(bits);
    LocalFree(info), LocalFree(bits);
    return ok;
}

// The progress callback's calls; StopAt: the call that answers "stop".
struct Reports {
    std::vector<std::pair<int, int>> Calls;
    int StopAt = -1;
};

inline int __stdcall Record(int num, int denom, std::intptr_t data) {
    auto* r = reinterpret_cast<Reports*>(data);
    r->Calls.emplace_back(num, denom);
    return int(r->Calls.size()) - 1 == r->StopAt ? 1 : 0;
}

}  // namespace spitest
