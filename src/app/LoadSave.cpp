// The main window's load and save commands.
#include <algorithm>

#include "app/FileNames.h"
#include "app/Unit1.h"
#include "base/Exception.h"
#include "cutout/Unit2.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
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
        throw base::Exception(base::WithFileName("%s を読み込めるプラグインがありません", name));
    }
    FullSizeBitmap->Assign(picture);  // both show one pixel block until either changes
    displayed.Take(std::move(picture));
    SetClientWidth(Image1->Width() + PanelWidth);
    SetClientHeight(std::max(PanelEx1->Height(), Image1->Height()));
    Image2->Picture().SetPalette(displayed.Palette());
    Form2->LastLeft -= 1;
    Form2->FormPaint();
}

void TForm1::Button2Click(TComponent*) {
    if (!SaveDialog.Execute()) return;
    const BusyCursor busy;
    const std::string name = SaveDialog.FileName;
    const graphics::TBitmap capture = Form2->Capture();
    WriteFileReplacing(name, app::IsJpegName(name) ? graphics::WriteJpeg(capture) : graphics::WriteBmp(capture));
}

void TForm1::CopyCutout() {
    const std::vector<std::uint8_t> file = graphics::WriteBmp(Form2->Capture());
    constexpr std::size_t FileHeaderSize = 14;  // the clipboard's DIB is the file without it
    CopyDibToClipboard(Handle(), file.data() + FileHeaderSize, file.size() - FileHeaderSize);
}

bool TForm1::ShortCut(UINT virtualKey) {
    if (virtualKey != 'C' || GetKeyState(VK_CONTROL) >= 0) return false;
    CopyCutout();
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
    return TForm::WndProc(message, wParam, lParam);
}
