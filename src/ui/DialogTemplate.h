#pragma once
#include <string_view>
#include <vector>

#include "ui/Win.h"

namespace ui {

// A dialog template built in memory (DLGTEMPLATE and DLGITEMTEMPLATE records), for the dialogs
// whose controls are ours: positions and sizes in dialog units.
class DialogTemplate {
public:
    // With a font name the template gets DS_SETFONT and that font at pointSize.
    DialogTemplate(DWORD style, short x, short y, short cx, short cy, std::wstring_view title = {},
                   std::wstring_view font = {}, WORD pointSize = 0);

    // A control of a system class given by its atom (0x0080 button, 0x0082 static).
    void AddItem(WORD classAtom, std::wstring_view text, WORD id, DWORD style, short x, short y, short cx, short cy,
                 DWORD exStyle = 0);

    static constexpr WORD Button = 0x0080;
    static constexpr WORD Static = 0x0082;

    const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void Put(DWORD value);
    void Put(std::wstring_view text);  // with its terminating zero
    void AlignToDword();

    std::vector<WORD> words_;  // the storage starts DWORD-aligned, as the records need
};

}  // namespace ui
