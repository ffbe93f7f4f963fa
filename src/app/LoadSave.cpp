// The main window's load and save commands.
#include <algorithm>
#include <utility>

#include "app/FileNames.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "cutout/Unit2.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
#include "graphics/PngWriter.h"
#include "ui/Application.h"
#include "ui/BusyCursor.h"
#include "ui/Clipboard.h"
#include "ui/FileSource.h"
#include "ui/Files.h"
#include "ui/Win.h"

#include <shellapi.h>
#include "ui/Gdi.h"

using namespace ui;

void TForm1::L1Click(TComponent*) {
    if (!OpenDialog.Execute()) return;
    LoadPicture(OpenDialog.FileName);
}

void TForm1::LoadPicture(const std::string& name) {
    const BusyCursor busy;
    graphics::TBitmap& displayed = Image1->Picture();
    graphics::TBitmap picture(displayed.Format());  // decoded apart: a failure changes nothing
    if (app::IsLogoFile(name) && FileExists(name)) {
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
    FullSizeBitmap->Assign(picture);  // both show one pixel block until either changes
    displayed.Take(std::move(picture));
    PictureFileName = name;
    SetClientWidth(Image1->Width() + PanelWidth);
    SetClientHeight(std::max(PanelEx1->Height(), Image1->Height()));
    Image2->Picture().SetPalette(displayed.Palette());
    Form2->PictureChanged();
    TellFaultedPlugIns();
}

void TForm1::TellFaultedPlugIns() {
    const std::vector<std::string> names = SusiePlugIn->TakeNewlyFaulted();
    if (names.empty()) return;
    // What was loaded is on the screen before the first box covers part of it.
    RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    for (const std::string& name : names)
        Application->HandleException(base::Exception(
            base::WithFileName("プラグイン %s で例外が発生しました。このプラグインは以後使用しません", name)));
}

void TForm1::Button2Click(TComponent*) {
    if (!SaveDialog.Execute()) return;
    const BusyCursor busy;
    const std::string name = SaveDialog.FileName;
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

void TForm1::SaveCutout(const std::string& name) { WriteFileReplacing(name, EncodeCutout(name)); }

// Registered rather than a WM_APP number, which the form layer uses for its own messages.
static UINT OpenAtStartMessage() {
    static const UINT message = RegisterWindowMessageW(L"Trapella.OpenAtStart");
    return message;
}

UINT TForm1::TellFaultsMessage() {
    static const UINT message = RegisterWindowMessageW(L"Trapella.TellFaults");
    return message;
}

void TForm1::OpenAtStart(const std::string& name) {
    startFile_ = name;
    PostMessageW(Handle(), OpenAtStartMessage(), 0, 0);
}

void TForm1::CopyCutout() {
    const std::vector<std::uint8_t> file = graphics::WriteBmp(Form2->Capture());
    constexpr std::size_t FileHeaderSize = 14;  // the clipboard's DIB is the file without it
    CopyDibToClipboard(Handle(), file.data() + FileHeaderSize, file.size() - FileHeaderSize);
}

bool TForm1::ShortCut(UINT virtualKey) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (virtualKey == VK_NEXT || virtualKey == VK_PRIOR) {
        StepPicture(virtualKey == VK_NEXT);
    } else if (ctrl && virtualKey == 'S') {
        QuickSave();
    } else if (ctrl && virtualKey == 'C') {
        CopyCutout();
    } else {
        return false;
    }
    return true;
}

LRESULT TForm1::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
        const auto drop = reinterpret_cast<HDROP>(wParam);
        std::wstring name(DragQueryFileW(drop, 0, nullptr, 0) + 1, L'\0');
        name.resize(DragQueryFileW(drop, 0, name.data(), static_cast<UINT>(name.size())));
        DragFinish(drop);
        if (!name.empty()) LoadPicture(Narrow(name));
        return 0;
    }
    if (message == OpenAtStartMessage() && !startFile_.empty()) {
        LoadPicture(std::exchange(startFile_, std::string()));
        return 0;
    }
    if (message == TellFaultsMessage()) {
        TellFaultedPlugIns();
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}
