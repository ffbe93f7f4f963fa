// The save command: the save dialog, and the cut-out encoded in the format its name asks for.
#include "app/FileNames.h"
#include "base/PathParts.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
#include "graphics/PngWriter.h"
#include "ui/BusyCursor.h"
#include "ui/Files.h"

using namespace ui;

void TForm1::Button2Click(TComponent*) {
    if (!SaveDialog.Execute()) return;
    const BusyCursor busy;
    const std::string name = SaveDialog.FileName;
    SaveDialog.InitialDir = base::FolderPart(name);  // the next time starts there
    SaveCutout(name);
    LastSaveName = name;
}

static std::vector<std::uint8_t> Encode(const graphics::TBitmap& capture, app::SaveFormat format) {
    switch (format) {
    case app::SaveFormat::Jpeg: return graphics::WriteJpeg(capture);
    case app::SaveFormat::Png: return graphics::WritePng(capture);
    case app::SaveFormat::Bmp: break;
    }
    return graphics::WriteBmp(capture);
}

std::vector<std::uint8_t> TForm1::EncodeCutout(const std::string& name) {
    return Encode(Form2->Capture(), app::SaveFormatFor(name));
}

void TForm1::SaveCutout(const std::string& name) {
    if (std::optional<std::vector<std::uint8_t>> lossless = LosslessCutout(name)) {
        WriteFileReplacing(name, *lossless);
        ShowSaveNote("無劣化で保存しました: " + base::FileNamePart(name));
        return;
    }
    WriteFileReplacing(name, EncodeCutout(name));
}
