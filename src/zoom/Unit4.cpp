#include "zoom/Unit4.h"

#include <algorithm>

#include <commctrl.h>

#include "app/Unit1.h"
#include "base/Numbers.h"
#include "cutout/Unit2.h"
#include "graphics/PictureView.h"
#include "ui/BusyCursor.h"
#include "ui/Display.h"
#include "ui/HalftoneStretch.h"
#include "zoom/ZoomSize.h"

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
    Label1 = std::make_unique<TLabel>(*this, 16, 8, "倍率(100%)");
    TrackBar1 = std::make_unique<TTrackBar>(*this, 8, 24, 497, 25, 10, 200, 100, 20);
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
    const bool smooth = CheckBox1->Checked();
    const graphics::TBitmap& full = *Form1->FullSizeBitmap;
    TImage& image = *Form1->Image1;
    const zoom::Size size = zoom::ZoomedSize(full.Width(), full.Height(), percent);
    // What is shown next is settled before anything changes: a magnification that cannot be shown
    // leaves the picture, the window, the slider, the box and the label as they were, so they
    // agree with what is shown.
    const auto zoomed = [&](const graphics::TBitmap& source) {
        return graphics::PictureView(source, size.Width, size.Height,
                                     smooth ? graphics::PictureView::Scaling::Smooth : graphics::PictureView::Scaling::Nearest,
                                     graphics::TBitmap::DefaultPixelFormat);
    };
    const bool halftone = percent != 100 && NeedsHalftone(full);
    graphics::TBitmap halftoned;
    try {
        if (halftone)
            halftoned = Halftoned(full, size);
        else if (percent != 100)
            zoomed(full);  // a size no view may have fails here
    } catch (...) {
        ShowChoice(shownPercent_, shownSmooth_);
        throw;
    }
    Label1->SetText("倍率(" + base::IntToStr(percent) + "%)");
    image.SetWidth(size.Width);  // the picture control answers with what it shows until now
    image.SetHeight(size.Height);
    if (percent == 100) {
        image.Picture().Assign(full);  // shares the pixels: no copy
    } else if (!halftone) {
        // The control holds the full-size picture (shared pixels, no copy) and shows it zoomed
        // through a view of its own copy, which lives as long as the control.
        image.ShowView(full, zoomed);
    } else {
        image.Picture().Take(std::move(halftoned));
    }
    shownPercent_ = percent;
    shownSmooth_ = smooth;
    Form1->SetClientWidth(image.Width() + Form1->Scale(TForm1::PanelWidth));
    Form1->SetClientHeight(std::max(image.Height(), Form1->Scale(TForm1::DesignClientHeight)));
    Form1->Image2->Picture().SetPalette(image.Shown().Palette());
    Form2->FormPaint();
}

bool TForm4::NeedsHalftone(const graphics::TBitmap& full) {
    const int displayBits = graphics::BitsPerPixel(DisplayPixelFormat());
    return displayBits <= 8 && graphics::BitsPerPixel(full.Format()) > displayBits;
}

// A palette display shows a deeper picture dithered, as the system stretches it: that is made
// whole, as the system makes it.
graphics::TBitmap TForm4::Halftoned(const graphics::TBitmap& full, const zoom::Size& size) {
    graphics::TBitmap scaled;  // the display's pixel format
    scaled.SetSize(size.Width, size.Height);
    HalftoneStretch(scaled, full);
    return scaled;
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
