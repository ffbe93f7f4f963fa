// The main window's load and save commands.
#include <algorithm>

#include "app/FileNames.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "cutout/Unit2.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
#include "ui/Files.h"
#include "ui/Gdi.h"

using namespace ui;

namespace {

std::string WithName(const char* pattern, const std::string& name) {
    std::string text(pattern);
    text.replace(text.find("%s"), 2, name);
    return text;
}

}  // namespace

void TForm1::L1Click(TComponent*) {
    if (!OpenDialog.Execute()) return;
    const std::string name = OpenDialog.FileName;
    graphics::TBitmap& displayed = Image1->Picture();
    if (app::IsLogoFile(name) && FileExists(name)) {
        const std::vector<std::uint8_t> file = ReadWholeFile(name);
        graphics::TBitmap loaded(displayed.Format());
        graphics::ReadBmp(file.data(), file.size(), loaded);  // leaves loaded alone on failure
        displayed.Take(std::move(loaded));
    } else {
        graphics::TBitmap decoded(displayed.Format());
        // A file nothing can read changes nothing: carrying on would replace the unscaled
        // original by the picture shown at the current magnification.
        if (!SusiePlugIn->LoadFromFile(name, &decoded))
            throw base::Exception(WithName("%s を読み込めるプラグインがありません", name));
        displayed.Take(std::move(decoded));
    }
    FullSizeBitmap->Assign(displayed);
    SetClientWidth(Image1->Width() + PanelWidth);
    SetClientHeight(std::max(PanelEx1->Height(), Image1->Height()));
    Image2->Picture().SetPalette(displayed.Palette());
    Form2->LastLeft -= 1;
    Form2->FormPaint();
}

void TForm1::Button2Click(TComponent*) {
    if (!SaveDialog.Execute()) return;
    const std::string name = SaveDialog.FileName;
    graphics::TBitmap capture;  // the display's pixel format
    capture.SetSize(Form2->ClientWidth(), Form2->ClientHeight());
    if (capture.Empty()) throw base::Exception("切り出し範囲の大きさが 0 です");
    const COLORREF face = ButtonFaceColor();
    capture.FillRect(graphics::Rect{0, 0, capture.Width(), capture.Height()},
                     graphics::MakeColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    Form2->PaintCutout(capture);
    WriteFileReplacing(name, app::IsJpegName(name) ? graphics::WriteJpeg(capture) : graphics::WriteBmp(capture));
}
