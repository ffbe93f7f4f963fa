#pragma once
#include <cstdint>

namespace ui {

// The Shift key is down now, whichever program has the keyboard; through the seam.
bool ShiftDown();

// Milliseconds since the system started; through the seam.
std::uint64_t TickCount();

}  // namespace ui
