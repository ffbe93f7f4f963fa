#pragma once
// The load command's steps after the open dialog, as the main window runs them, without the
// window: decode into a picture of its own, keep the unscaled copy, show the picture.
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/BmpReader.h"
#include "plugins/TSPlug.h"
#include "ui/FileSource.h"

namespace bench {

inline void LoadBmpFile(const std::string& name, graphics::TBitmap& full, graphics::TBitmap& displayed) {
    graphics::TBitmap picture(displayed.Format());
    ui::FileSource file(name);
    graphics::ReadBmp(file, picture);
    full.Assign(picture);
    displayed.Take(std::move(picture));
}

inline void LoadThroughPlugIns(plugins::TSusiePlugIn& host, const std::string& name, graphics::TBitmap& full,
                               graphics::TBitmap& displayed) {
    graphics::TBitmap picture(displayed.Format());
    host.LoadFromFile(name, &picture);
    full.Assign(picture);
    displayed.Take(std::move(picture));
}

}  // namespace bench
