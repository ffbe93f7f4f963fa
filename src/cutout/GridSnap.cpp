/*
 * Snaps positions by counting grid cells in floating point; grid must not be 0.
 */
#include "cutout/GridSnap.h"

#include <cmath>

namespace cutout {

int NearestGridPoint(int position, int grid) {
    // floor treats negatives alike: on a grid of 16, -8 gives 0 and -9 gives -16.
    return static_cast<int>(std::floor(static_cast<double>(position) / grid + 0.5)) * grid;
}

int GridStep(int position, int grid, int steps) {
    const double cells = static_cast<double>(position) / grid;
    // On a grid point both roundings agree, so 16 steps to 32 or 0.
    const int from = static_cast<int>(steps > 0 ? std::floor(cells) : std::ceil(cells));
    return (from + steps) * grid;
}

}  // namespace cutout
