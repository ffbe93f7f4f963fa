// Saves that cut the shown JPEG file without decoding it: the file as it was when loaded is
// remembered, and read again at save time.
#include "app/LosslessRule.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "base/Exception.h"
#include "graphics/JpegReader.h"

using namespace ui;

namespace {

// The decoded cut against the pixels on show. A file whose colour is subsampled decodes its
// outermost pixels from colour samples inside the cut only, where the whole picture's decode
// also used those beyond it: they are left out.
bool SameAsShown(const std::vector<std::uint8_t>& cut, const graphics::TBitmap& shown, bool subsampled) {
    graphics::TBitmap decoded;
    graphics::ReadJpeg(cut.data(), cut.size(), decoded);
    if (decoded.Width() != shown.Width() || decoded.Height() != shown.Height()) return false;
    const int border = subsampled ? 1 : 0;
    for (int y = border; y < shown.Height() - border; ++y)
        for (int x = border; x < shown.Width() - border; ++x)
            if (decoded.Pixel(x, y) != shown.Pixel(x, y)) return false;
    return true;
}

}  // namespace

void TForm1::RememberJpeg(const std::string& name) {
    shownJpeg_.reset();
    const std::optional<FileStamp> stamp = StampOf(name);
    if (!stamp) return;
    try {
        const std::vector<std::uint8_t> file = ReadWholeFile(name);
        if (const std::optional<graphics::JpegLayout> layout = graphics::ReadJpegLayout(file.data(), file.size()))
            shownJpeg_ = ShownJpeg{name, *stamp, *layout};
    } catch (const ::base::Exception&) {
        // Unreadable now: its saves are encoded from the picture, as for any other file.
    }
}

bool TForm1::ShownUnscaled() const {
    const graphics::TBitmap& shown = Image1->Picture();
    return !shown.Empty() && shown.ConstBits() == FullSizeBitmap->ConstBits();
}

std::optional<std::pair<int, int>> TForm1::JpegGrid() const {
    if (!shownJpeg_ || !ShownUnscaled()) return std::nullopt;
    return std::pair{shownJpeg_->Layout.GridWidth, shownJpeg_->Layout.GridHeight};
}

std::optional<std::vector<std::uint8_t>> TForm1::LosslessCutout(const std::string& name) {
    if (!shownJpeg_) return std::nullopt;
    const graphics::TBitmap& shown = Image1->Picture();
    const app::LosslessQuestion question{&shownJpeg_->Layout, ShownUnscaled(), shown.Width(), shown.Height(),
                                         Form2->CutoutRect(), app::SaveFormatFor(name)};
    if (!app::SavesLosslessly(question) || StampOf(shownJpeg_->Path) != shownJpeg_->Stamp) return std::nullopt;
    try {
        const std::vector<std::uint8_t> file = ReadWholeFile(shownJpeg_->Path);
        if (file.size() != shownJpeg_->Stamp.Size) return std::nullopt;  // changed while read
        std::vector<std::uint8_t> cut = graphics::CropJpegLossless(file.data(), file.size(), question.Cutout);
        if (!SameAsShown(cut, Form2->Capture(), shownJpeg_->Layout.Subsampled)) return std::nullopt;
        return cut;
    } catch (const ::base::Exception&) {
        return std::nullopt;  // the save goes on as any other, from the picture on show
    }
}
