#pragma once
#include <memory>

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/TrackBar.h"
#include "zoom/ZoomSize.h"

// The zoom window: the magnification of the displayed picture, 10 % to 200 %.
class TForm4 : public ui::TForm {
public:
    TForm4();

    std::unique_ptr<ui::TLabel> Label1;
    std::unique_ptr<ui::TTrackBar> TrackBar1;
    std::unique_ptr<ui::TCheckBox> CheckBox1;  // なめらか: resample smoothly instead of nearest neighbour
    std::unique_ptr<ui::TButton> Button1;

    void TrackBar1Change(ui::TComponent* Sender);
    void CheckBox1Click(ui::TComponent* Sender);
    void Button1Click(ui::TComponent* Sender);

private:
    static bool NeedsHalftone(const graphics::TBitmap& full);
    static graphics::TBitmap Halftoned(const graphics::TBitmap& full, const zoom::Size& size);
    void ShowChoice(int percent, bool smooth);
    // What the main window shows: the magnification and the way of scaling it was made with.
    int shownPercent_ = 100;
    bool shownSmooth_ = false;
};

extern TForm4* Form4;
