#include "view/ShownPicture.h"

#include <vector>

#include "base/Exception.h"
#include "graphics/PictureView.h"
#include "ui/BusyCursor.h"
#include "ui/Display.h"
#include "ui/HalftoneStretch.h"
#include "view/ZoomSize.h"

namespace view {

namespace {

// A palette display shows a deeper picture dithered, as the system stretches it.
bool NeedsHalftone(const graphics::TBitmap& full) {
    const int displayBits = graphics::BitsPerPixel(ui::DisplayPixelFormat());
    return displayBits <= 8 && graphics::BitsPerPixel(full.Format()) > displayBits;
}

// That is made whole, as the system makes it.
graphics::TBitmap Halftoned(const graphics::TBitmap& full, const Size& size) {
    graphics::TBitmap scaled;  // the display's pixel format
    scaled.SetSize(size.Width, size.Height);
    ui::HalftoneStretch(scaled, full);
    return scaled;
}

}  // namespace

void ShownPicture::Attach(ui::TImage& image, std::function<void()> rescaled) {
    image_ = &image;
    rescaled_ = std::move(rescaled);
}

void ShownPicture::ShowNew(graphics::TBitmap&& picture, const std::string& fileName, bool bitmapFile) {
    FullSizeBitmap->Assign(picture);  // both show one pixel block until either changes
    image_->Picture().Take(std::move(picture));
    FileName = fileName;
    file_.reset();
    layoutRead_ = false;
    layout_.reset();
    if (!bitmapFile)
        if (const std::optional<ui::FileStamp> stamp = ui::StampOf(fileName)) file_ = File{fileName, *stamp};
}

void ShownPicture::ShowAt(int percent, bool smooth) {
    const ui::BusyCursor busy;
    const graphics::TBitmap& full = *FullSizeBitmap;
    ui::TImage& image = *image_;
    const Size size = ZoomedSize(full.Width(), full.Height(), percent);
    // What is shown next is settled before anything changes: a magnification that cannot be shown
    // leaves everything as it was.
    const auto zoomed = [&](const graphics::TBitmap& source) {
        return graphics::PictureView(source, size.Width, size.Height,
                                     smooth ? graphics::PictureView::Scaling::Smooth : graphics::PictureView::Scaling::Nearest,
                                     graphics::TBitmap::DefaultPixelFormat);
    };
    const bool halftone = percent != 100 && NeedsHalftone(full);
    graphics::TBitmap halftoned;
    if (halftone)
        halftoned = Halftoned(full, size);
    else if (percent != 100)
        zoomed(full);  // a size no view may have fails here
    chosenPercent_ = percent;
    chosenSmooth_ = smooth;
    image.SetWidth(size.Width);  // the picture control answers with what it shows until now
    image.SetHeight(size.Height);
    if (percent == 100) {
        image.Picture().Assign(full);  // shares the pixels: no copy
    } else if (!halftone) {
        // The control holds the full-size picture (shared pixels, no copy) and shows it zoomed
        // through a view of its own copy, which lives as long as the control.
        image.ShowView(full, zoomed);
    } else {
        image.Picture().Take(std::move(halftoned));
    }
    if (rescaled_) rescaled_();
}

bool ShownPicture::Unscaled() const {
    const graphics::TBitmap& shown = image_->Picture();
    return !image_->ShowsView() && !shown.Empty() && shown.ConstBits() == FullSizeBitmap->ConstBits();
}

const graphics::JpegLayout* ShownPicture::JpegLayout() {
    if (!file_) return nullptr;
    if (!layoutRead_) {
        layoutRead_ = true;
        try {
            if (ui::StampOf(file_->Path) == file_->Stamp) {
                const std::vector<std::uint8_t> bytes = ui::ReadWholeFile(file_->Path);
                layout_ = graphics::ReadJpegLayout(bytes.data(), bytes.size());
            }
        } catch (const base::Exception&) {
            // Unreadable now: its saves are encoded from the picture, as for any other file.
        }
    }
    return layout_ ? &*layout_ : nullptr;
}

std::optional<std::pair<int, int>> ShownPicture::JpegGrid() {
    if (!Unscaled()) return std::nullopt;
    const graphics::JpegLayout* layout = JpegLayout();
    if (!layout) return std::nullopt;
    return std::pair{layout->GridWidth, layout->GridHeight};
}

}  // namespace view
