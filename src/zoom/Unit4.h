#pragma once
#include <memory>

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/TrackBar.h"
#include "view/ShownPicture.h"

// The zoom window: the magnification of the displayed picture, 10 % to 200 %, which it asks the
// main window's shown picture to show.
class TForm4 : public ui::TForm {
public:
    explicit TForm4(view::ShownPicture& picture);

    std::unique_ptr<ui::TLabel> Label1;
    std::unique_ptr<ui::TTrackBar> TrackBar1;
    std::unique_ptr<ui::TCheckBox> CheckBox1;  // なめらか: resample smoothly instead of nearest neighbour
    std::unique_ptr<ui::TButton> Button1;

    void TrackBar1Change(ui::TComponent* Sender);
    void CheckBox1Click(ui::TComponent* Sender);
    void Button1Click(ui::TComponent* Sender);

private:
    void ShowChoice(int percent, bool smooth);
    view::ShownPicture& picture_;
};

extern TForm4* Form4;
