// libFuzzer target for the BMP reader: any input must either throw base::Exception, leaving
// the bitmap as it was, or give a consistent picture that survives a write and a read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Exception.h"
#include "graphics/Bitmap.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool SameBits(const graphics::TBitmap& a, const graphics::TBitmap& b) {
    return a.BitsSize() == b.BitsSize() && (a.BitsSize() == 0 || std::memcmp(a.Bits(), b.Bits(), a.BitsSize()) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using graphics::PixelFormat;
    using graphics::TBitmap;

    // A bitmap with content, so a failed read that touched it shows.
    TBitmap bitmap(PixelFormat::pf8bit);
    bitmap.SetPalette({graphics::RGBQuad{1, 2, 3, 0}});
    bitmap.SetSize(3, 2);
    bitmap.Scanline(1)[2] = 0x5A;
    try {
        graphics::ReadBmp(data, size, bitmap);
    } catch (const base::Exception&) {
        Check(bitmap.Width() == 3 && bitmap.Height() == 2 && bitmap.Format() == PixelFormat::pf8bit);
        Check(bitmap.Scanline(1)[2] == 0x5A && bitmap.Palette().size() == 1);
        return 0;
    }

    Check(bitmap.BitsSize() == static_cast<std::size_t>(bitmap.Stride()) * bitmap.Height());
    Check(bitmap.Width() <= TBitmap::MaxSide && bitmap.Height() <= TBitmap::MaxSide);
    const int bits = graphics::BitsPerPixel(bitmap.Format());
    // True-colour pictures keep a table they carry, up to 256 entries.
    Check(bitmap.Palette().size() <= (bits <= 8 ? (1u << bits) : 256u));
    if (bitmap.Empty() || bitmap.BitsSize() > (1u << 20)) return 0;

    // What was read writes and reads back unchanged.
    const std::vector<std::uint8_t> file = graphics::WriteBmp(bitmap);
    TBitmap back(PixelFormat::pf24bit);
    graphics::ReadBmp(file.data(), file.size(), back);
    Check(back.Format() == bitmap.Format() && back.Width() == bitmap.Width() && back.Height() == bitmap.Height());
    Check(SameBits(back, bitmap));
    for (std::size_t i = 0; i < back.Palette().size(); ++i)
        Check(back.Palette()[i] == (i < bitmap.Palette().size() ? bitmap.Palette()[i] : graphics::RGBQuad{}));
    return 0;
}
