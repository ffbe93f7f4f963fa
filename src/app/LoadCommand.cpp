// The load command: the open dialog, a dropped or named file, and what comes after a decode.
#include <utility>

#include "app/FileNames.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "base/PathParts.h"
#include "cutout/Unit2.h"
#include "graphics/BmpReader.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/FileSource.h"
#include "ui/Files.h"
#include "ui/Win.h"

using namespace ui;

void TForm1::L1Click(TComponent*) {
    // The preview reads through the plug-ins as they are now, on its own thread.
    OpenDialog.Preview.Decode = SusiePlugIn->PreviewDecoder();
    const bool chosen = OpenDialog.Execute();
    OpenDialog.Preview.Decode = nullptr;
    if (!chosen) {
        TellFaultedPlugIns();  // a plug-in that faulted in the preview is set aside now
        return;
    }
    OpenDialog.InitialDir = base::FolderPart(OpenDialog.FileName);  // the next time starts there
    LoadPicture(OpenDialog.FileName);
}

void TForm1::LoadPicture(const std::string& name) {
    const BusyCursor busy;
    graphics::TBitmap& displayed = Image1->Picture();
    graphics::TBitmap picture(displayed.Format());  // decoded apart: a failure changes nothing
    const bool logo = app::IsLogoFile(name) && FileExists(name);
    if (logo) {
        FileSource file(name);  // read in place: no copy of the whole file
        graphics::ReadBmp(file, picture);
    } else if (!SusiePlugIn->LoadFromFile(name, &picture)) {
        // Going on would replace the unscaled original by the picture at the magnification shown.
        const base::Exception failure(base::WithFileName("%s を読み込めるプラグインがありません", name));
        if (!SusiePlugIn->HasNewlyFaulted()) throw failure;
        // The load's own failure first, then what happened to the plug-ins on the way.
        Application->HandleException(failure);
        TellFaultedPlugIns();
        return;
    }
    Shown.ShowNew(std::move(picture), name, logo);
    FitToPicture(false);
    Image2->Picture().SetPalette(displayed.Palette());
    Form2->PictureChanged();
    TellFaultedPlugIns();
}

void TForm1::TellFaultedPlugIns() {
    const std::vector<std::string> names = SusiePlugIn->TakeNewlyFaulted();
    if (names.empty() && !SusiePlugIn->HasNewlyFaulted()) return;
    // What was loaded is on the screen before the first box covers part of it.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    for (const std::string& name : names)
        Application->HandleException(base::Exception(
            base::WithFileName("プラグイン %s で例外が発生しました。このプラグインは以後使用しません", name)));
    for (const std::string& name : SusiePlugIn->TakeNewlyHung())
        Application->HandleException(
            base::Exception(base::WithFileName("プラグイン %s が応答しません。このプラグインは以後使用しません", name)));
}
