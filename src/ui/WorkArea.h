#pragma once
#include "ui/Win.h"

namespace ui {

// A window's outer rectangle moved (and, when larger, cut) to lie wholly in the work area of the
// monitor nearest to it.
RECT OnNearestWorkArea(const RECT& window);

}  // namespace ui
