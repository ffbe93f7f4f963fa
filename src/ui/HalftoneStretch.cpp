/*
 * Stretches one bitmap onto another by letting GDI draw into a temporary DIB section laid out like
 * the target, then copying the section's pixels into the target's own block. The device context
 * and the section live for one call only. If either bitmap is empty, the target stays as it is.
 */
#include "ui/HalftoneStretch.h"

#include <cstring>
#include <vector>

#include "base/Exception.h"
#include "ui/Display.h"
#include "ui/Gdi.h"

namespace ui {

namespace {

struct MemoryDc {
    HDC Dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(Dc); }
};

// A DIB section with room for a bitmap's pixels.
HBITMAP MakeSection(const graphics::TBitmap& bitmap, void*& bits) {
    const DibHeader header(bitmap);
    HBITMAP section = CreateDIBSection(nullptr, header.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) throw base::OutOfResources();
    return section;
}

}  // namespace

void HalftoneStretch(graphics::TBitmap& target, const graphics::TBitmap& source) {
    if (target.Empty() || source.Empty()) return;
    // Comes before MakeSection, because the section is described by the target's header and colour
    // table.
    if (graphics::BitsPerPixel(target.Format()) <= 8 && target.Palette().empty()) target.SetPalette(HalftonePalette());
    // The source is drawn straight from its own pixel block: no copy of a large picture.
    void* targetBits = nullptr;
    std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter> to(MakeSection(target, targetBits));
    MemoryDc toDc;
    HGDIOBJ oldTo = SelectObject(toDc.Dc, to.get());
    SetStretchBltMode(toDc.Dc, HALFTONE);
    SetBrushOrgEx(toDc.Dc, 0, 0, nullptr);
    const DibHeader from(source);
    StretchDIBits(toDc.Dc, 0, 0, target.Width(), target.Height(), 0, 0, source.Width(), source.Height(),
                  source.Bits(), from.Info(), DIB_RGB_COLORS, SRCCOPY);
    // GDI may batch its drawing, so the section's memory is read only after this flush.
    GdiFlush();
    SelectObject(toDc.Dc, oldTo);
    std::memcpy(target.Bits(), targetBits, target.BitsSize());
    target.Changed();
}

}  // namespace ui
