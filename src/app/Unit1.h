#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/OpenFilter.h"
#include "cutout/Unit2.h"
#include "graphics/Bitmap.h"
#include "plugins/TSPlug.h"
#include "ui/Controls.h"
#include "ui/FileDialogs.h"
#include "ui/Files.h"
#include "ui/Form.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Note.h"
#include "view/ShownPicture.h"

// The main window: the picture on the left, the side panel with the preview, the commands and
// the about panel on the right.
class TForm1 : public ui::TForm, public TCutoutHost {
public:
    TForm1();
    ~TForm1() override;

    std::unique_ptr<ui::TImage> Image1;
    std::unique_ptr<ui::TPanel> PanelEx1;
    std::unique_ptr<ui::TImage> Image2;
    std::unique_ptr<ui::TButton> Button1;
    std::unique_ptr<ui::TButton> Button2;
    std::unique_ptr<ui::TButton> Button3;
    std::unique_ptr<ui::TGroupBox> GroupBox1;
    std::unique_ptr<ui::TLabel> Label1, Label2, Label3, Label5, Label6, Label7, Label8, Label9;
    ui::TOpenDialog OpenDialog;
    // The open dialog's filter as entries: the patterns the folder steps go by.
    std::vector<app::FilterEntry> OpenFilter;
    std::unique_ptr<plugins::TSusiePlugIn> SusiePlugIn;
    ui::TSaveDialog SaveDialog;
    // The picture on show: its full-size original, its file, its magnification.
    view::ShownPicture Shown;
    // The last loaded picture at 100 %, the source of every rescale.
    std::unique_ptr<graphics::TBitmap>& FullSizeBitmap = Shown.FullSizeBitmap;
    // The file of the picture shown (or the last one stepped to), where folder steps start.
    std::string& PictureFileName = Shown.FileName;
    // The name the last save through the dialog wrote; empty before the first.
    std::string LastSaveName;

    void FormCreate();
    void FormClose() override;
    void L1Click(ui::TComponent* Sender);
    // Keeps the entries and gives the open dialog their text.
    void SetOpenFilter(std::vector<app::FilterEntry> entries);
    // The load command's steps after the dialog, for a chosen or dropped file.
    void LoadPicture(const std::string& fileName);
    // Opens a file named on the command line once the message loop runs, so the windows are
    // shown first and a failure shows its error box as the load command's would.
    void OpenAtStart(const std::string& fileName);
    // One error box for each plug-in set aside after a fault since the last time, once the
    // command that met the fault has done its work.
    void TellFaultedPlugIns();
    // Puts the cut-out on the clipboard as a device-independent bitmap (Ctrl+C).
    void CopyCutout();
    // Opens the next (Page Down) or previous (Page Up) picture of the shown picture's folder, in
    // Explorer's order of names, among the files the open dialog offers; beeps at either end.
    void StepPicture(bool forward);
    // Ctrl+S: after a save through the dialog, saves the cut-out without one, beside the last
    // save in its format, as "<picture>_<width>x<height><extension>", never over a file.
    void QuickSave();
    bool ShortCut(UINT virtualKey) override;
    void Button2Click(ui::TComponent* Sender);
    // The save command's steps after the dialog: a lossless cut of the shown JPEG where it can
    // be (LosslessCutout), else the capture in the format the name asks for.
    void SaveCutout(const std::string& fileName);
    // The block grid (width, height) of the shown picture's JPEG file while it is shown at 100 %:
    // where the cut-out window's snap places the cut-out.
    std::optional<std::pair<int, int>> JpegGrid() override { return Shown.JpegGrid(); }
    ui::TForm& HostForm() override { return *this; }
    ui::TImage& PictureImage() override { return *Image1; }
    ui::TImage& PreviewImage() override { return *Image2; }
    void Button3Click(ui::TComponent* Sender);
    void Label6Click(ui::TComponent* Sender);
    void Label8Click(ui::TComponent* Sender);
    void Label6MouseDown(ui::TComponent* Sender, ui::TMouseButton Button, int X, int Y);
    void Label6MouseUp(ui::TComponent* Sender, ui::TMouseButton Button, int X, int Y);

    // Asks the shell to perform verb on fileName; returns the started process's handle or 0.
    std::intptr_t ShellExecute(const std::string& fileName, const std::string& parameters, const std::string& verb,
                               const std::string& directory, int showCommand);

    // The side panel's width and the client's least height, designed at 96 DPI (Scale gives
    // them at the window's DPI).
    static constexpr int PanelWidth = 217;
    static constexpr int DesignClientHeight = 424;
    // Posted when the start-up scan set plug-ins aside: the boxes come once the window is up.
    // Registered: the form layer keeps the WM_APP numbers for its own messages.
    static UINT TellFaultsMessage();

protected:
    const std::vector<graphics::RGBQuad>* ShownPalette() const override { return &Image1->Shown().Palette(); }
    SIZE ScrollExtent() const override;
    void AlignControls() override;
    // On a monitor of another DPI: the panel placed again and the window fitted to the picture.
    void FormDpiChanged() override;
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The cut-out in the format the name's extension asks for.
    static std::vector<std::uint8_t> EncodeCutout(const std::string& fileName);
    // The shown JPEG file cut without decoding, when the save may be lossless, the file has not
    // changed since it was loaded and the cut decodes to the pixels on show; else none.
    std::optional<std::vector<std::uint8_t>> LosslessCutout(const std::string& fileName);
    // Fits the client area to the picture beside the side panel. After a load the window never
    // gets lower than it is; after a change of magnification or of DPI it may, down to its
    // designed height.
    void FitToPicture(bool mayGetLower);
    // The picture is shown at another magnification: the window fits itself to it, the preview
    // takes its palette and the cut-out window shows what now lies under it.
    void PictureRescaled();
    // The note under the cut-out window that quick saves and lossless saves leave.
    void ShowSaveNote(const std::string& text);
    // The note's text after a save that cut the JPEG file: "無劣化で保存しました: <file name>".
    static std::string LosslessSaveNote(const std::string& fileName);
    std::string startFile_;  // named on the command line, opened by a posted message
    std::unique_ptr<ui::TNote> quickSaveNote_;
};

extern TForm1* Form1;
