#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/Component.h"
#include "ui/Win.h"

namespace ui {

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(std::string caption) : Caption(std::move(caption)) {}
    std::string Caption;  // "-" is a separator
    bool Checked = false;  // shown with a check mark
    TNotifyEvent OnClick;
    bool IsSeparator() const { return Caption == "-"; }
    void Click() {
        if (OnClick) OnClick(this);
    }
};

// A context menu: its items in order, shown at a screen point.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(HWND owner) : owner_(owner) {}
    TMenuItem& Add(const std::string& caption);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }
    void Popup(int x, int y);

private:
    HWND owner_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

}  // namespace ui
