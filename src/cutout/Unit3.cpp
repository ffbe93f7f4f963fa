/*
 * Lets the user type a free width and height. The caller fills both boxes and sets OnDecided
 * before showing the dialog; the button parses the boxes, reports a usable pair through OnDecided
 * and closes. The texts are read again by the caller afterwards.
 */
#include "cutout/Unit3.h"

#include "base/Numbers.h"

TForm3* Form3 = nullptr;

using namespace ui;

TForm3::TForm3()
    : TForm(TFormDesign{.Caption = "画像サイズ",
                        .ClientWidth = 121,
                        .ClientHeight = 86,
                        .BorderStyle = TFormBorderStyle::bsSingle,
                        .SystemMenu = false,
                        .Position = TPosition::poScreenCenter}) {
    DialogKeys = true;
    Label1 = std::make_unique<TLabel>(*this, 8, 12, "横幅");
    Label2 = std::make_unique<TLabel>(*this, 8, 36, "高さ");
    Edit1 = std::make_unique<TEdit>(*this, 40, 8, 73, 20, "Edit1");
    Edit2 = std::make_unique<TEdit>(*this, 40, 32, 73, 20, "Edit2");
    Button1 = std::make_unique<TButton>(*this, 24, 56, 75, 25, "決定");
    Button1->OnClick = [this](TComponent* s) { Button1Click(s); };
}

void TForm3::Button1Click(TComponent*) {
    const int width = base::StrToIntLenient(Edit1->Text());
    const int height = base::StrToIntLenient(Edit2->Text());
    // Numbers below 1 would leave no ratio to keep: the reference stays as it was.
    if (width >= 1 && height >= 1 && OnDecided) OnDecided(width, height);
    // Closes on refused numbers too; the caller makes the same check on the texts.
    Close();
}
