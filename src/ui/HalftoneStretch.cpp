#include "ui/HalftoneStretch.h"

#include <cstring>
#include <vector>

#include "base/Exception.h"
#include "ui/Gdi.h"

namespace ui {

namespace {

struct MemoryDc {
    HDC Dc = CreateCompatibleDC(nullptr);
    ~MemoryDc() { DeleteDC(Dc); }
};

// A DIB section holding a copy of (or room for) a bitmap's pixels.
HBITMAP MakeSection(const graphics::TBitmap& bitmap, void*& bits) {
    const DibHeader header(bitmap);
    HBITMAP section = CreateDIBSection(nullptr, header.Info(), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!section) throw base::OutOfResources();
    return section;
}

}  // namespace

void HalftoneStretch(graphics::TBitmap& target, const graphics::TBitmap& source) {
    if (target.Empty() || source.Empty()) return;
    if (graphics::BitsPerPixel(target.Format()) <= 8 && target.Palette().empty()) {
        PaletteHandle halftone(CreateHalftonePalette(nullptr));
        PALETTEENTRY entries[256];
        const UINT count = GetPaletteEntries(halftone.get(), 0, 256, entries);
        std::vector<graphics::RGBQuad> palette(count);
        for (UINT i = 0; i < count; ++i) palette[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
        target.SetPalette(std::move(palette));
    }
    void* sourceBits = nullptr;
    void* targetBits = nullptr;
    std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter> from(MakeSection(source, sourceBits));
    std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter> to(MakeSection(target, targetBits));
    std::memcpy(sourceBits, source.Bits(), source.BitsSize());
    MemoryDc fromDc, toDc;
    HGDIOBJ oldFrom = SelectObject(fromDc.Dc, from.get());
    HGDIOBJ oldTo = SelectObject(toDc.Dc, to.get());
    SetStretchBltMode(toDc.Dc, HALFTONE);
    SetBrushOrgEx(toDc.Dc, 0, 0, nullptr);
    StretchBlt(toDc.Dc, 0, 0, target.Width(), target.Height(), fromDc.Dc, 0, 0, source.Width(), source.Height(),
               SRCCOPY);
    GdiFlush();
    SelectObject(fromDc.Dc, oldFrom);
    SelectObject(toDc.Dc, oldTo);
    std::memcpy(target.Bits(), targetBits, target.BitsSize());
    target.Changed();
}

}  // namespace ui
