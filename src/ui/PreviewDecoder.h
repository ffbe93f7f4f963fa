#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "ui/PreviewPicture.h"

namespace ui {

// Reads a picture for the open dialog's preview on the preview's worker thread, never the
// window's: the file, the size of the pane's picture area, and a flag set once the picture is
// no longer wanted (the decoder gives up soon after). Nothing when it cannot read the file.
using PreviewDecoder = std::function<std::optional<PanePicture>(const std::string& fileName, int areaWidth,
                                                                int areaHeight, const std::atomic<bool>& stop)>;

// Where the open dialog's preview gets pictures besides its own readers, and how long it waits
// for one before it gives up on it.
struct PreviewSource {
    PreviewDecoder Decode;  // empty: the dialog's own readers alone
    std::chrono::milliseconds TimeLimit{10000};
};

}  // namespace ui
