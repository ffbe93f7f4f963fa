#pragma once
#include <functional>
#include <memory>

#include "ui/Controls.h"
#include "ui/Form.h"
#include "ui/Label.h"

// The size dialog: takes a free cut-out size; shown modally on demand.
class TForm3 : public ui::TForm {
public:
    TForm3();

    std::unique_ptr<ui::TLabel> Label1;
    std::unique_ptr<ui::TLabel> Label2;
    std::unique_ptr<ui::TEdit> Edit1;
    std::unique_ptr<ui::TEdit> Edit2;
    std::unique_ptr<ui::TButton> Button1;

    // The size decided on (both sides at least 1), before the dialog closes: the window that
    // showed it takes the ratio to keep from it.
    std::function<void(int width, int height)> OnDecided;

    void Button1Click(ui::TComponent* Sender);
};

extern TForm3* Form3;
