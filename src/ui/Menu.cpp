/*
 * Builds a system menu from the item list each time it is shown, waits for the choice and runs the
 * chosen item's OnClick. If the seam has a Popup function, that makes the choice instead.
 */
#include "ui/Menu.h"

#include "ui/Seam.h"

namespace ui {

TMenuItem& TPopupMenu::Add(const std::string& caption) {
    items_.push_back(std::make_unique<TMenuItem>(caption));
    return *items_.back();
}

void TPopupMenu::Popup(int x, int y) {
    int chosen = -1;
    if (TheSeam().Popup) {
        chosen = TheSeam().Popup(*this, x, y);
    } else {
        HMENU menu = CreatePopupMenu();
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i]->IsSeparator()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            else
                AppendMenuW(menu, MF_STRING | (items_[i]->Checked ? MF_CHECKED : MF_UNCHECKED), i + 1,
                            Wide(items_[i]->Caption).c_str());
        }
        // The owner must be foreground, or the menu would not close when clicked away.
        SetForegroundWindow(owner_);
        // Zero means nothing was chosen, so command ids start at 1: the third item has id 3 and
        // gives index 2, and a dismissed menu gives -1.
        chosen = static_cast<int>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, owner_, nullptr)) - 1;
        // Without this message after the menu, the next one could close as soon as it opens.
        PostMessageW(owner_, WM_NULL, 0, 0);
        DestroyMenu(menu);
    }
    if (chosen >= 0 && static_cast<size_t>(chosen) < items_.size()) items_[chosen]->Click();
}

}  // namespace ui
