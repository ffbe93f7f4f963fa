#include "zoom/Unit4.h"

#include <commctrl.h>

#include "base/Numbers.h"
#include "view/ZoomSize.h"

TForm4* Form4 = nullptr;

using namespace ui;

TForm4::TForm4(view::ShownPicture& picture)
    : TForm(TFormDesign{.Caption = "倍率",
                        .ClientWidth = 511,
                        .ClientHeight = 53,
                        .BorderStyle = TFormBorderStyle::bsDialog,
                        .SystemMenu = false,
                        .FormStyle = TFormStyle::fsStayOnTop}),
      picture_(picture) {
    DialogKeys = true;
    Label1 = std::make_unique<TLabel>(*this, 16, 8, "倍率(100%)");
    TrackBar1 = std::make_unique<TTrackBar>(*this, 8, 24, 497, 25, view::MinPercent, view::MaxPercent, 100, 20);
    TrackBar1->OnChange = [this](TComponent* s) { TrackBar1Change(s); };
    CheckBox1 = std::make_unique<TCheckBox>(*this, 318, 4, 98, 17, "なめらか(&N)");
    CheckBox1->OnClick = [this](TComponent* s) { CheckBox1Click(s); };
    Button1 = std::make_unique<TButton>(*this, 424, 0, 75, 25, "100%に戻す");
    Button1->OnClick = [this](TComponent* s) { Button1Click(s); };
    Show();
}

void TForm4::TrackBar1Change(TComponent*) {
    try {
        picture_.ShowAt(TrackBar1->Position(), CheckBox1->Checked());
    } catch (...) {
        // The slider, the box and the label agree with what is shown: the magnification chosen
        // before, or this one when only what follows its showing failed.
        ShowChoice(picture_.ChosenPercent(), picture_.ChosenSmooth());
        throw;
    }
    ShowChoice(picture_.ChosenPercent(), picture_.ChosenSmooth());
}

// The slider and the box put back without their events (which would rescale again), and the
// label.
void TForm4::ShowChoice(int percent, bool smooth) {
    if (TrackBar1->Position() != percent) SendMessageW(TrackBar1->Handle(), TBM_SETPOS, TRUE, percent);
    if (CheckBox1->Checked() != smooth)
        SendMessageW(CheckBox1->Handle(), BM_SETCHECK, smooth ? BST_CHECKED : BST_UNCHECKED, 0);
    Label1->SetText("倍率(" + base::IntToStr(percent) + "%)");
}

void TForm4::CheckBox1Click(TComponent*) { TrackBar1Change(CheckBox1.get()); }

void TForm4::Button1Click(TComponent*) {
    TrackBar1->SetPosition(100);
    TrackBar1Change(TrackBar1.get());
}
