#pragma once
#include "ui/Form.h"

// The zoom window: the magnification of the displayed picture.
class TForm4 : public ui::TForm {
public:
    TForm4();
};

extern TForm4* Form4;
