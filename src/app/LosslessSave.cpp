// Saves that cut the shown JPEG file without decoding it: the file's size and time are
// remembered at the load, its layout read when first asked, and the file read again at save time.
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

const graphics::JpegLayout* TForm1::ShownJpegLayout() {
    if (!shownFile_) return nullptr;
    if (!shownFile_->LayoutRead) {
        shownFile_->LayoutRead = true;
        try {
            if (StampOf(shownFile_->Path) == shownFile_->Stamp) {
                const std::vector<std::uint8_t> file = ReadWholeFile(shownFile_->Path);
                shownFile_->Layout = graphics::ReadJpegLayout(file.data(), file.size());
            }
        } catch (const ::base::Exception&) {
            // Unreadable now: its saves are encoded from the picture, as for any other file.
        }
    }
    return shownFile_->Layout ? &*shownFile_->Layout : nullptr;
}

bool TForm1::ShownUnscaled() const {
    const graphics::TBitmap& shown = Image1->Picture();
    return !Image1->ShowsView() && !shown.Empty() && shown.ConstBits() == FullSizeBitmap->ConstBits();
}

std::optional<std::pair<int, int>> TForm1::JpegGrid() {
    if (!ShownUnscaled()) return std::nullopt;
    const graphics::JpegLayout* layout = ShownJpegLayout();
    if (!layout) return std::nullopt;
    return std::pair{layout->GridWidth, layout->GridHeight};
}

std::optional<std::vector<std::uint8_t>> TForm1::LosslessCutout(const std::string& name) {
    // The cheap questions first: the file is read only for a JPEG name of a picture at 100 %.
    if (app::SaveFormatFor(name) != app::SaveFormat::Jpeg || !ShownUnscaled()) return std::nullopt;
    const graphics::JpegLayout* layout = ShownJpegLayout();
    const graphics::TBitmap& shown = Image1->Picture();
    const app::LosslessQuestion question{layout, true, shown.Width(), shown.Height(), Form2->CutoutRect(),
                                         app::SaveFormat::Jpeg};
    if (!app::SavesLosslessly(question) || StampOf(shownFile_->Path) != shownFile_->Stamp) return std::nullopt;
    try {
        const std::vector<std::uint8_t> file = ReadWholeFile(shownFile_->Path);
        if (file.size() != shownFile_->Stamp.Size) return std::nullopt;  // changed while read
        std::vector<std::uint8_t> cut = graphics::CropJpegLossless(file.data(), file.size(), question.Cutout);
        if (!SameAsShown(cut, Form2->Capture(), layout->Subsampled)) return std::nullopt;
        return cut;
    } catch (const ::base::Exception&) {
        return std::nullopt;  // the save goes on as any other, from the picture on show
    }
}
