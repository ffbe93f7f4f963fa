// The save command: the save dialog, and the cut-out encoded in the format its name asks for.
#include "app/SaveFormats.h"
#include "base/PathParts.h"
#include "app/Unit1.h"
#include "cutout/Unit2.h"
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

std::vector<std::uint8_t> TForm1::EncodeCutout(const std::string& name) {
    return app::SaveFormatEntryFor(name).Encode(Form2->Capture());
}

void TForm1::SaveCutout(const std::string& name) {
    if (std::optional<std::vector<std::uint8_t>> lossless = LosslessCutout(name)) {
        WriteFileReplacing(name, *lossless);
        ShowSaveNote(LosslessSaveNote(base::FileNamePart(name)));
        return;
    }
    WriteFileReplacing(name, EncodeCutout(name));
}
