#include "zoom/Unit4.h"

#include <commctrl.h>

#include "base/Numbers.h"
#include "ui/BusyCursor.h"
#include "zoom/ZoomSize.h"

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
    TrackBar1 = std::make_unique<TTrackBar>(*this, 8, 24, 497, 25, zoom::MinPercent, zoom::MaxPercent, 100, 20);
    TrackBar1->OnChange = [this](TComponent* s) { TrackBar1Change(s); };
    CheckBox1 = std::make_unique<TCheckBox>(*this, 318, 4, 98, 17, "なめらか(&N)");
    CheckBox1->OnClick = [this](TComponent* s) { CheckBox1Click(s); };
    Button1 = std::make_unique<TButton>(*this, 424, 0, 75, 25, "100%に戻す");
    Button1->OnClick = [this](TComponent* s) { Button1Click(s); };
    Show();
}

void TForm4::TrackBar1Change(TComponent*) {
    const BusyCursor busy;
    const int percent = TrackBar1->Position();
    try {
        picture_.ShowAt(percent, CheckBox1->Checked());
    } catch (...) {
        // The slider and the box agree with what is shown.
        ShowChoice(picture_.ChosenPercent(), picture_.ChosenSmooth());
        throw;
    }
    Label1->SetText("倍率(" + base::IntToStr(percent) + "%)");
}

// The slider and the box put back without their events (which would rescale again).
void TForm4::ShowChoice(int percent, bool smooth) {
    SendMessageW(TrackBar1->Handle(), TBM_SETPOS, TRUE, percent);
    SendMessageW(CheckBox1->Handle(), BM_SETCHECK, smooth ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm4::CheckBox1Click(TComponent*) { TrackBar1Change(CheckBox1.get()); }

void TForm4::Button1Click(TComponent*) {
    TrackBar1->SetPosition(100);
    TrackBar1Change(TrackBar1.get());
}
