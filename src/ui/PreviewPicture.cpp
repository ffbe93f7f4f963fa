#include "ui/PreviewPicture.h"

namespace ui {

std::optional<graphics::TBitmap> LoadPreviewPicture(const std::string&) { return std::nullopt; }

}  // namespace ui
