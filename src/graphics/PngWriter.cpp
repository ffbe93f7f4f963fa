#include "graphics/PngWriter.h"

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <string>

#include <png.h>

#include "base/Exception.h"
#include "graphics/PixelRows.h"

namespace graphics {

namespace {

// libpng is C: its errors longjmp back to the one function that drives it, which holds only
// plain data. Everything the library touches lives here, made by the caller before the jump
// point is set and destroyed by it afterwards.
struct Writer {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    std::vector<std::uint8_t>* Out = nullptr;
    bool OutOfMemory = false;
    char Message[160] = {};
    png_color Palette[256] = {};

    Writer() = default;
    ~Writer() {
        if (Png) png_destroy_write_struct(&Png, Info ? &Info : nullptr);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* w = static_cast<Writer*>(png_get_error_ptr(png));
    std::strncpy(w->Message, message ? message : "", sizeof w->Message - 1);
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// Appends without letting an exception reach the library.
bool TryAppend(std::vector<std::uint8_t>& out, const png_byte* data, std::size_t length) noexcept {
    try {
        out.insert(out.end(), data, data + length);
        return true;
    } catch (...) {
        return false;
    }
}

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    if (!TryAppend(*w->Out, data, length)) {
        w->OutOfMemory = true;
        png_error(png, "out of memory");
    }
}
void FlushData(png_structp) {}

bool IsPaletteFormat(PixelFormat format) { return BitsPerPixel(format) <= 8; }

// Drives the library. wide holds Width() 32-bit pixels and rgb 3 * Width() bytes, for pictures
// that are written as RGB. Returns false after an error.
bool Encode(Writer& w, const TBitmap& bitmap, std::uint32_t* wide, png_byte* rgb) {
    if (setjmp(png_jmpbuf(w.Png))) return false;
    png_set_write_fn(w.Png, &w, WriteData, FlushData);

    const int width = bitmap.Width(), height = bitmap.Height();
    const PixelFormat format = bitmap.Format();
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    if (IsPaletteFormat(format)) {
        const int bits = BitsPerPixel(format);
        const int entries = 1 << bits;
        for (int i = 0; i < entries && static_cast<std::size_t>(i) < palette.size(); ++i)
            w.Palette[i] = png_color{palette[i].Red, palette[i].Green, palette[i].Blue};
        png_set_IHDR(w.Png, w.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bits,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(w.Png, w.Info, w.Palette, entries);
        png_write_info(w.Png, w.Info);
        // A DIB packs palette indices from the high bits down, as PNG does: rows go as they are.
        for (int y = 0; y < height; ++y) png_write_row(w.Png, bitmap.Scanline(y));
    } else {
        png_set_IHDR(w.Png, w.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(w.Png, w.Info);
        for (int y = 0; y < height; ++y) {
            ExpandRow(bitmap.Scanline(y), format, palette, 0, width, wide);
            png_byte* p = rgb;
            for (int x = 0; x < width; ++x, p += 3) {
                const std::uint32_t v = wide[x];  // 0x00RRGGBB
                p[0] = static_cast<png_byte>(v >> 16);
                p[1] = static_cast<png_byte>(v >> 8);
                p[2] = static_cast<png_byte>(v);
            }
            png_write_row(w.Png, rgb);
        }
    }
    png_write_end(w.Png, nullptr);  // no info: nothing but IEND after the pixels
    return true;
}

}  // namespace

std::vector<std::uint8_t> WritePng(const TBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    const std::size_t width = static_cast<std::size_t>(bitmap.Width());
    const bool rgb = !IsPaletteFormat(bitmap.Format());
    std::vector<std::uint32_t> wide(rgb ? width + 1 : 1);  // + 1: never empty, data() never null
    std::vector<png_byte> row(rgb ? 3 * width + 1 : 1);

    Writer w;
    w.Out = &out;
    w.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w, OnError, OnWarning);
    if (w.Png) w.Info = png_create_info_struct(w.Png);
    if (!w.Png || !w.Info) throw base::OutOfResources();
    if (!Encode(w, bitmap, wide.data(), row.data())) {
        if (w.OutOfMemory) throw base::OutOfResources();
        throw base::Exception(std::string("PNG エラー: ") + w.Message);
    }
    return out;
}

}  // namespace graphics
