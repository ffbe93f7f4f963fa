#pragma once
#include <optional>
#include <string>

#include "ui/PreviewDecoder.h"
#include "ui/Win.h"

namespace ui {

// The Unicode open dialog with a picture preview pane beside the file list: the label above the
// pane reads " (WxH)" for a file it can show and "画像:" otherwise; the pane shows the picture
// centred, scaled down to fit with its aspect kept, or "(なし)"; its preview button opens a
// window with the picture at full size and is disabled when nothing can be shown. A typed name
// of a file that does not exist is accepted. Returns the chosen name, or nothing on cancel.
// Pictures are read on a worker thread (PreviewWorker): the dialog's own readers, then the
// source's decoder; the pane shows "(なし)" until the picture is ready.
std::optional<std::string> RunOpenPictureDialog(HWND owner, const std::string& filter, int& filterIndex,
                                                const std::string& initialDir, const PreviewSource& source = {});

}  // namespace ui
