#pragma once

namespace cutout {

// Where the snap to a JPEG file's block grid puts the cut-out's top left: the grid point nearest
// to a position (halves go up); and the grid point steps grid lengths away in the step's
// direction, counted from the position's own cell (from 5 on a grid of 16, one step right is 16
// and one left is 0).
int NearestGridPoint(int position, int grid);
int GridStep(int position, int grid, int steps);

}  // namespace cutout
