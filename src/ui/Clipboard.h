#pragma once
#include <cstddef>
#include <cstdint>

#include "ui/Win.h"

namespace ui {

// Puts a packed device-independent bitmap (BITMAPINFOHEADER, colour table, pixel rows) on the
// clipboard as CF_DIB, replacing what was there. Fails with the system's refusal as a message.
void CopyDibToClipboard(HWND owner, const std::uint8_t* dib, std::size_t size);

}  // namespace ui
