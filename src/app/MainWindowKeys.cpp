// The main window's keys, offered before its controls see them (the cut-out window passes on
// those it shares).
#include "app/Unit1.h"
#include "ui/Win.h"

bool TForm1::ShortCut(UINT virtualKey) {
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (virtualKey == VK_NEXT || virtualKey == VK_PRIOR) {
        StepPicture(virtualKey == VK_NEXT);
    } else if (ctrl && virtualKey == 'S') {
        QuickSave();
    } else if (ctrl && virtualKey == 'C') {
        CopyCutout();
    } else {
        return false;
    }
    return true;
}
