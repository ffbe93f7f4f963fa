#pragma once
// The orientation a camera records in a JPEG's Exif block (tag 0x0112 of the first image
// directory), which says how the stored picture must be turned to show upright.
#include <cstddef>
#include <cstdint>

namespace core {

// The orientation from the payload of an APP1 marker (after its length): 0 when the payload is
// not an Exif block, 1..8 when it is (1 when the tag is missing, malformed or out of range).
// Every offset is checked against size; both byte orders are read.
int ExifOrientation(const std::uint8_t* payload, std::size_t size);

// Orientations 5..8 (the mirrors across a diagonal and the quarter turns) swap width and height.
inline bool SwapsSides(int orientation) { return orientation >= 5 && orientation <= 8; }

}  // namespace core
