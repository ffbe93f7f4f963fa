/*
 * Answers from the seam's functions where these are set, and from the system otherwise.
 */
#include "ui/KeyAndClock.h"

#include "ui/Seam.h"
#include "ui/Win.h"

namespace ui {

bool ShiftDown() {
    if (TheSeam().ShiftDown) return TheSeam().ShiftDown();
    // The top bit, which makes the value negative, means the key is held.
    return GetAsyncKeyState(VK_SHIFT) < 0;
}

std::uint64_t TickCount() {
    if (TheSeam().TickCount) return TheSeam().TickCount();
    return GetTickCount64();
}

}  // namespace ui
