#pragma once
// Where each pixel of a stored picture lands in the picture shown, after a quarter-turn
// rotation and a mirror: a start and two steps in bytes over the shown picture's DIB rows, so
// that a decoder writes a stored row through one pointer whatever the orientation.
#include <cstddef>
#include <cstdint>

namespace spi {

struct Orientation {
    unsigned QuarterTurns = 0;   // anticlockwise, 0..3
    bool MirrorTopBottom = false;  // after the rotation
    bool MirrorLeftRight = false;

    bool SwapsSides() const { return QuarterTurns % 2 == 1; }
};

class Placement {
public:
    // A stored picture of width × height, shown turned and mirrored in rows of stride bytes,
    // bottom-up, bytesPerPixel each.
    Placement(std::uint32_t width, std::uint32_t height, const Orientation& orientation, std::uint64_t stride,
              unsigned bytesPerPixel);
    // The shown picture's size.
    std::uint32_t ShownWidth() const { return shownWidth_; }
    std::uint32_t ShownHeight() const { return shownHeight_; }
    // The byte offset in the rows where stored pixel (x, y) goes, and the step to pixel (x + 1, y).
    std::ptrdiff_t At(std::uint32_t x, std::uint32_t y) const;
    std::ptrdiff_t Step() const { return stepX_; }

private:
    std::uint32_t shownWidth_, shownHeight_;
    std::ptrdiff_t origin_, stepX_, stepY_;
};

}  // namespace spi
