#include "zoom/Unit4.h"

TForm4* Form4 = nullptr;

using namespace ui;

TForm4::TForm4()
    : TForm(TFormDesign{.Caption = "倍率",
                        .ClientWidth = 511,
                        .ClientHeight = 53,
                        .BorderStyle = TFormBorderStyle::bsDialog,
                        .SystemMenu = false,
                        .FormStyle = TFormStyle::fsStayOnTop}) {
    DialogKeys = true;
    Show();
}
