#pragma once
#include "ui/Form.h"

// The size dialog: takes a free cut-out size; shown modally on demand.
class TForm3 : public ui::TForm {
public:
    TForm3();
};

extern TForm3* Form3;
