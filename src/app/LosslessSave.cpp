// Saves that cut the shown JPEG file without decoding it: the file's size and time are
// remembered at the load and its layout read when first asked (view::ShownPicture), and the file
// read again at save time.
#include "app/LosslessRule.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "cutout/Unit2.h"
#include "graphics/JpegCrop.h"
#include "graphics/JpegReader.h"
#include "ui/Files.h"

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

std::optional<std::vector<std::uint8_t>> TForm1::LosslessCutout(const std::string& name) {
    // The cheap questions first: the file is read only for a JPEG name of a picture at 100 %.
    if (app::SaveFormatFor(name) != app::SaveFormat::Jpeg || !Shown.Unscaled()) return std::nullopt;
    const graphics::JpegLayout* layout = Shown.JpegLayout();
    const graphics::TBitmap& shown = Image1->Picture();
    const app::LosslessQuestion question{layout, true, shown.Width(), shown.Height(), Form2->CutoutRect(),
                                         app::SaveFormat::Jpeg};
    if (!app::SavesLosslessly(question)) return std::nullopt;
    const view::ShownPicture::File& shownFile = *Shown.ShownFile();  // a JPEG layout was read from it
    if (StampOf(shownFile.Path) != shownFile.Stamp) return std::nullopt;
    try {
        const std::vector<std::uint8_t> file = ReadWholeFile(shownFile.Path);
        if (file.size() != shownFile.Stamp.Size) return std::nullopt;  // changed while read
        std::vector<std::uint8_t> cut = graphics::CropJpegLossless(file.data(), file.size(), question.Cutout);
        if (!SameAsShown(cut, Form2->Capture(), layout->Subsampled)) return std::nullopt;
        return cut;
    } catch (const ::base::Exception&) {
        return std::nullopt;  // the save goes on as any other, from the picture on show
    }
}
