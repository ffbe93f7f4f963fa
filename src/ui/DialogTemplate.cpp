#include "ui/DialogTemplate.h"

namespace ui {

namespace {

constexpr size_t CountIndex = 4;  // cdit: after style and extended style

}  // namespace

DialogTemplate::DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::wstring_view title,
                               std::wstring_view font, WORD pointSize) {
    if (!font.empty()) style |= DS_SETFONT;
    Put(style);
    Put(DWORD{0});  // extended style
    words_.push_back(0);  // item count, raised by AddItem
    for (short value : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the default dialog class
    Put(title);
    if (style & DS_SETFONT) {
        words_.push_back(pointSize);
        Put(font);
    }
}

void DialogTemplate::AddItem(WORD classAtom, std::wstring_view text, WORD id, DWORD style, short x, short y,
                             short cx, short cy, DWORD exStyle) {
    AlignToDword();
    Put(style);
    Put(exStyle);
    for (short value : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(id);
    words_.push_back(0xFFFF);  // the class by its atom
    words_.push_back(classAtom);
    Put(text);
    words_.push_back(0);  // no creation data
    ++words_[CountIndex];
}

void DialogTemplate::Put(DWORD value) {
    words_.push_back(LOWORD(value));
    words_.push_back(HIWORD(value));
}

void DialogTemplate::Put(std::wstring_view text) {
    for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
}

void DialogTemplate::AlignToDword() {
    if (words_.size() % 2) words_.push_back(0);
}

}  // namespace ui
