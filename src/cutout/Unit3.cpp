#include "cutout/Unit3.h"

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
}
