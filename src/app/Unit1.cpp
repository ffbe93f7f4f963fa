/*
 * Builds the main window in code, scans for plug-ins, and keeps the picture and side panel laid
 * out. The constructor creates the controls and then runs FormCreate, which fills the open filter
 * from the plug-ins found; FormClose releases what that set up. A change of magnification comes in
 * through PictureRescaled, which resizes the window before the preview and the cut-out window
 * follow. Layout mixes two units: picture sizes are pixels already, while the panel's design sizes
 * go through Scale.
 */
#include "app/Unit1.h"

#include <algorithm>
#include <utility>

#include "app/BuildInfo.h"
#include "app/PluginFolder.h"
#include "app/SaveFormats.h"
#include "app/SettingsKeeper.h"
#include "cutout/Unit2.h"
#include "ui/Seam.h"
#include "ui/Win.h"

#include <shellapi.h>
#undef ShellExecute  // the method below has the plain name

TForm1* Form1 = nullptr;

using namespace ui;

TForm1::TForm1()
    : TForm(TFormDesign{.Caption = "Trapella", .ClientWidth = 608, .ClientHeight = DesignClientHeight}) {
    DialogKeys = true;
    Image1 = std::make_unique<TImage>(*this, 0, 0, 0, 0);
    Image1->AutoSize = true;
    // AutoSize lets the image change size by itself, and the scroll range depends on that size
    // through ScrollExtent.
    Image1->OnResize = [this] { UpdateScrollBars(); };
    Shown.Attach(*Image1, [this] { PictureRescaled(); });

    PanelEx1 = std::make_unique<TPanel>(*this, 608 - PanelWidth, 0, PanelWidth, DesignClientHeight);
    Image2 = std::make_unique<TImage>(*PanelEx1, 16, 16, 192, 144);
    Image2->Stretch = true;
    Button1 = std::make_unique<TButton>(*PanelEx1, 24, 168, 169, 25, "画像の読み込み");
    Button1->OnClick = [this](TComponent* s) { L1Click(s); };
    Button2 = std::make_unique<TButton>(*PanelEx1, 24, 200, 169, 25, "画像の保存");
    Button2->OnClick = [this](TComponent* s) { Button2Click(s); };
    Button3 = std::make_unique<TButton>(*PanelEx1, 24, 232, 169, 25, "切り出しウィンドウサイズの変更");
    Button3->OnClick = [this](TComponent* s) { Button3Click(s); };

    GroupBox1 = std::make_unique<TGroupBox>(*PanelEx1, 8, 264, 201, 153);
    Label1 = std::make_unique<TLabel>(*GroupBox1, 12, 13, std::string("Ｔｒａｐｅｌｌａ version ") + app::Version);
    Label2 = std::make_unique<TLabel>(*GroupBox1, 48, 40, "Programmed by");
    Label3 = std::make_unique<TLabel>(*GroupBox1, 14, 53, "the Trapella developers");
    Label5 = std::make_unique<TLabel>(*GroupBox1, 8, 80, "Support WEBPAGE URL:");
    Label6 = std::make_unique<TLabel>(*GroupBox1, 24, 96, app::SupportUrl);
    Label7 = std::make_unique<TLabel>(*GroupBox1, 8, 112, "E-Mail address:");
    Label8 = std::make_unique<TLabel>(*GroupBox1, 24, 128, app::SupportMail);
    // Says so where this machine runs no 32-bit plug-in (the 64-bit edition); empty otherwise.
    Label9 = std::make_unique<TLabel>(*GroupBox1, 8, 66, "");
    // Both links share one pair of mouse handlers, which tell them apart by Sender; only the
    // clicks differ.
    for (TLabel* link : {Label6.get(), Label8.get()}) {
        link->SetFontColor(graphics::clBlue);
        link->SetUnderline(true);
        link->OnMouseDown = [this](TComponent* s, TMouseButton b, int x, int y) { Label6MouseDown(s, b, x, y); };
        link->OnMouseUp = [this](TComponent* s, TMouseButton b, int x, int y) { Label6MouseUp(s, b, x, y); };
    }
    Label6->OnClick = [this](TComponent* s) { Label6Click(s); };
    Label8->OnClick = [this](TComponent* s) { Label8Click(s); };

    // The filter without plug-ins, which stays when FormCreate finds none.
    SetOpenFilter(app::OpenFilterEntries({}));
    SaveDialog.Filter = app::FilterText(app::SaveFilterEntries());
    SaveDialog.DefaultExt = "JPG";
    SusiePlugIn = std::make_unique<plugins::TSusiePlugIn>();
    DragAcceptFiles(Handle(), TRUE);
    AlignControls();  // the panel at the right edge of the client, whatever the DPI rounds
    // Comes last, as it uses SusiePlugIn, Label9 and the window handle without checking them.
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    // Plug-ins of the current folder, of the program's own folder (the bundled ones, when the
    // shell started the program elsewhere), then of the viewer's plug-in folder.
    const std::string folder = app::RegisteredPluginFolder();
    // The 64-bit edition finds 64-bit plug-ins (*.SPH) and 32-bit ones (*.SPI) in each folder;
    // all but its own run in helper processes.
    std::vector<std::string> patterns{"*.SPI"};
    if constexpr (sizeof(void*) == 8) {
        SusiePlugIn->RunInHelpers(app::ProgramFolder(), app::BundledPlugIns());
        // Put in front, so each folder is searched for 64-bit plug-ins before 32-bit ones.
        patterns.insert(patterns.begin(), "*.SPH");
    }
    // The folder and pattern are joined as they are, so a folder must end in a separator; an empty
    // one leaves the bare pattern, which means the current folder.
    const auto scan = [&](const std::string& where) {
        for (const std::string& pattern : patterns) SusiePlugIn->LoadPlugIns(where + pattern);
    };
    scan("");
    if (const std::string own = app::ProgramFolderUnlessCurrent(); !own.empty()) scan(own);
    if (!folder.empty()) scan(folder);
    if (SusiePlugIn->ThirtyTwoBitUnavailable()) Label9->SetText("32 ビットのプラグインは使えません");
    if (SusiePlugIn->Count() > 0) {
        std::vector<std::string> extensions;
        for (int i = 0; i < SusiePlugIn->Count(); ++i)
            extensions.push_back(plugins::PluginTextToUtf8(SusiePlugIn->GetPlugIn(i)->Extension));
        SetOpenFilter(app::OpenFilterEntries(extensions));
    }
    if (SusiePlugIn->HasNewlyFaulted()) PostMessageW(Handle(), TellFaultsMessage(), 0, 0);
    FullSizeBitmap = std::make_unique<graphics::TBitmap>();
}

void TForm1::FormClose() {
    // Finish also stops the keeper's timer, so no later poll captures windows that are being
    // closed.
    if (app::TheSettingsKeeper) app::TheSettingsKeeper->Finish();  // while the windows still stand
    FullSizeBitmap.reset();
    SusiePlugIn->FreePlugIns();
}

// StepPicture takes its patterns from OpenFilter, so the filter should be changed only through
// here: setting the dialog's text alone would let the two disagree.
void TForm1::SetOpenFilter(std::vector<app::FilterEntry> entries) {
    OpenFilter = std::move(entries);
    OpenDialog.Filter = app::FilterText(OpenFilter);
}

void TForm1::Button3Click(TComponent*) {
    // From the main window's outer position, as designed: the menu opens about a frame
    // left of and a caption above the button's corner.
    Form2->PopupMenu1->Popup(Left() + PanelEx1->Left() + Button3->Left(), Top() + PanelEx1->Top() + Button3->Top());
}

// At 192 DPI a picture 800 pixels wide gives 800 + 434 = 1234; the picture's width is not scaled
// again.
SIZE TForm1::ScrollExtent() const {
    return SIZE{Image1->Width() + Scale(PanelWidth), Image1->Height()};
}

void TForm1::AlignControls() {
    if (!PanelEx1) return;  // still being built
    const POINT scroll = ScrollPosition();
    // The larger width keeps the panel at the window's right edge, or right of a picture too wide
    // for it. At 96 DPI with a client width of 608, a 300 pixel picture puts the panel at 608 -
    // 217 = 391, and an 800 pixel one at 1017 - 217 = 800, less the scroll position.
    const int scrollWidth = std::max(ClientWidth(), static_cast<int>(ScrollExtent().cx));
    Image1->MoveTo(-scroll.x, -scroll.y);
    PanelEx1->SetBounds(scrollWidth - Scale(PanelWidth) - scroll.x, -scroll.y, Scale(PanelWidth), ClientHeight());
}

void TForm1::FormDpiChanged() {
    // Fitted first, since AlignControls places the panel by the client width. The pointer is
    // tested as well because FormClose resets it.
    if (FullSizeBitmap && !FullSizeBitmap->Empty()) FitToPicture(true);
    AlignControls();
}

// For a 1000 x 300 picture at 96 DPI the client becomes 1217 wide. Its height is 424 when it may
// get lower; otherwise a panel 600 high keeps it at 600.
void TForm1::FitToPicture(bool mayGetLower) {
    SetClientWidth(Image1->Width() + Scale(PanelWidth));
    // The side panel fills the client area: as tall as the window is now.
    SetClientHeight(std::max(Image1->Height(), mayGetLower ? Scale(DesignClientHeight) : PanelEx1->Height()));
}

void TForm1::PictureRescaled() {
    FitToPicture(true);
    Image2->Picture().SetPalette(Image1->Shown().Palette());
    // Done last, once the window has its new size. Form2 is not checked, so it must exist before
    // the first rescale.
    Form2->FormPaint();
}

// The caller owns the returned handle and must close it. 0 does not prove failure: the shell may
// hand the request to a running program and start no process.
std::intptr_t TForm1::ShellExecute(const std::string& fileName, const std::string& parameters,
                                   const std::string& verb, const std::string& directory, int showCommand) {
    // A hook set in the seam replaces the shell call altogether. The link clicks pass its result
    // to CloseProcessHandle, so it must return 0 or a handle that can be closed.
    if (TheSeam().ShellExecute)
        return TheSeam().ShellExecute(ShellRequest{fileName, parameters, verb, directory, showCommand});
    // Named variables, because info only holds pointers into these strings and they must last
    // until ShellExecuteExW returns.
    const std::wstring file = Wide(fileName), params = Wide(parameters), wverb = Wide(verb), dir = Wide(directory);
    SHELLEXECUTEINFOW info = {sizeof(info)};
    // Without this flag hProcess is not filled in.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = GetDesktopWindow();
    info.lpVerb = wverb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = params.c_str();
    // With null the shell uses the current directory.
    info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
    info.nShow = showCommand;
    if (!ShellExecuteExW(&info)) return 0;
    return reinterpret_cast<std::intptr_t>(info.hProcess);
}

static void CloseProcessHandle(std::intptr_t process) {
    if (process != 0) CloseHandle(reinterpret_cast<HANDLE>(process));
}

// Only the handle is dealt with here; a link that can't be opened gives no message.
void TForm1::Label6Click(TComponent*) { CloseProcessHandle(ShellExecute(app::SupportUrl, "", "open", "", SW_SHOW)); }

void TForm1::Label8Click(TComponent*) {
    CloseProcessHandle(ShellExecute(std::string("mailto:") + app::SupportMail, "", "open", "", SW_SHOW));
}

void TForm1::Label6MouseDown(TComponent* Sender, TMouseButton, int, int) {
    // The cast is unchecked, so this handler may be attached to TLabel objects only, as the
    // constructor does.
    static_cast<TLabel*>(Sender)->SetFontColor(graphics::clNavy);
}

void TForm1::Label6MouseUp(TComponent* Sender, TMouseButton, int, int) {
    // The same blue the constructor gives the links; change both together.
    static_cast<TLabel*>(Sender)->SetFontColor(graphics::clBlue);
}
