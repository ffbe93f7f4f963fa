#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "graphics/Bitmap.h"
#include "graphics/JpegCrop.h"
#include "ui/Files.h"
#include "ui/Image.h"

namespace view {

// The picture the main window shows: its full-size original, the file it came from and the
// magnification and way of scaling it is shown at, in the main window's picture control. The
// main window owns it; the zoom window and the folder step ask it to show the picture anew.
class ShownPicture {
public:
    // The last loaded picture at 100 %, the source of every rescale (made and released by the
    // main window with its plug-ins).
    std::unique_ptr<graphics::TBitmap> FullSizeBitmap;
    // The file of the picture shown (or the last one stepped to), where folder steps start.
    std::string FileName;

    // The control it is shown in, and what its window does once it shows the picture at another
    // magnification (fit itself to it, repaint what shows it). Given once, when both exist.
    void Attach(ui::TImage& image, std::function<void()> rescaled);

    // A newly decoded picture of the file, shown at 100 % (the full-size picture shares its
    // pixels): the magnification chosen last stays chosen. A bitmap file is never a JPEG: lossless
    // saves ask only the others' layout.
    void ShowNew(graphics::TBitmap&& picture, const std::string& fileName, bool bitmapFile);
    // The full-size picture at percent (10 to 200), nearest or smooth, which becomes the choice.
    // A magnification that cannot be shown fails with the picture, the choice and the window as
    // they were.
    void ShowAt(int percent, bool smooth);
    // The full-size picture again at the magnification chosen last.
    void ShowAgain() { ShowAt(chosenPercent_, chosenSmooth_); }
    int ChosenPercent() const { return chosenPercent_; }
    bool ChosenSmooth() const { return chosenSmooth_; }

    // The loaded picture itself is on show, at 100 %.
    bool Unscaled() const;
    // The shown file's layout when it is a JPEG still as it was loaded, read when first asked;
    // else null.
    const graphics::JpegLayout* JpegLayout();
    // The block grid (width, height) of the shown JPEG file while it is shown at 100 %.
    std::optional<std::pair<int, int>> JpegGrid();
    // The shown file's path and its size and time when it was loaded; none for a bitmap file.
    struct File {
        std::string Path;
        ui::FileStamp Stamp;
    };
    const std::optional<File>& ShownFile() const { return file_; }

private:
    ui::TImage* image_ = nullptr;
    std::function<void()> rescaled_;
    std::optional<File> file_;
    bool layoutRead_ = false;
    std::optional<graphics::JpegLayout> layout_;  // none for other files
    int chosenPercent_ = 100;
    bool chosenSmooth_ = false;
};

}  // namespace view
