#include "graphics/JpegReader.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "base/Exception.h"
#include "graphics/JpegErrors.h"
#include "graphics/PreviewSize.h"

namespace graphics {

namespace {

// The whole file is handed over at once, so the source never has more to give: running out
// means the file was cut short. The library's own memory source would pretend an end marker
// and show a half-grey picture instead.
void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    ERREXIT(cinfo, JERR_INPUT_EOF);
    return FALSE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) ERREXIT(cinfo, JERR_INPUT_EOF);
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Everything the library touches, created by ReadJpeg before the jump point is set, so none of
// it is a local of the function that calls setjmp.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    jpeg::ErrorManager err;
    jpeg_source_mgr src;
    std::exception_ptr failure;  // a failure of ours (the picture's size) rather than the library's
};

// Sizes the picture for the decoded rows: 24-bit, or 8-bit with a grey palette. Runs between
// library calls, so it must not throw; a failure is kept for ReadJpeg to rethrow.
bool Prepare(Decompressor& d, TBitmap& picture, bool grey) noexcept {
    try {
        TBitmap sized(grey ? PixelFormat::pf8bit : PixelFormat::pf24bit);
        if (grey) {
            std::vector<RGBQuad> palette(256);
            for (int i = 0; i < 256; ++i) {
                const auto v = static_cast<std::uint8_t>(i);
                palette[i] = RGBQuad{v, v, v, 0};
            }
            sized.SetPalette(std::move(palette));
        }
        // Checks the size against the bitmap's limits before allocating anything.
        sized.SetSize(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height));
        picture.Take(std::move(sized));
        return true;
    } catch (...) {
        d.failure = std::current_exception();
        return false;
    }
}

// Drives the library. Holds no object with a destructor: a library error longjmps back here.
// Returns false after an error: the library's message number in d.err.pub.msg_code, or
// d.failure set.
// With a box, the picture comes at the smallest of the library's scales 1/8 ... 8/8 that still
// covers the size it is shown at in that box: the inverse DCT does the reduction.
bool Decompress(Decompressor& d, const std::uint8_t* data, std::size_t size, PictureSize box, TBitmap& picture,
                PictureSize& full) {
    d.cinfo.err = jpeg::InstallErrorManager(d.err);
    if (setjmp(d.err.jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }
    jpeg_create_decompress(&d.cinfo);
    // Bounds the library's own whole-picture buffers (progressive files) as the bitmap is bounded.
    d.cinfo.mem->max_memory_to_use = static_cast<long>(TBitmap::MaxPixelBytes);

    d.src.init_source = InitSource;
    d.src.fill_input_buffer = FillInputBuffer;
    d.src.skip_input_data = SkipInputData;
    d.src.resync_to_restart = jpeg_resync_to_restart;
    d.src.term_source = TermSource;
    d.src.next_input_byte = data;
    d.src.bytes_in_buffer = size;
    d.cinfo.src = &d.src;

    jpeg_read_header(&d.cinfo, TRUE);
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: d.cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_YCbCr:
    case JCS_RGB: d.cinfo.out_color_space = JCS_RGB; break;
    default: ERREXIT(&d.cinfo, JERR_CONVERSION_NOTIMPL);  // CMYK and YCCK
    }
    const bool grey = d.cinfo.out_color_space == JCS_GRAYSCALE;
    jpeg_calc_output_dimensions(&d.cinfo);
    full = PictureSize{static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height)};
    if (box.Width > 0 && box.Height > 0) {
        const PictureSize shown = FittedSize(full.Width, full.Height, box.Width, box.Height);
        // A picture for a glance: the plain upsampling is as good at this scale, and quicker.
        d.cinfo.do_fancy_upsampling = FALSE;
        d.cinfo.scale_denom = 8;
        for (unsigned eighths = 1; eighths <= 8; ++eighths) {
            d.cinfo.scale_num = eighths;
            jpeg_calc_output_dimensions(&d.cinfo);
            if (static_cast<int>(d.cinfo.output_width) >= shown.Width &&
                static_cast<int>(d.cinfo.output_height) >= shown.Height)
                break;
        }
    }
    // Before the library allocates its buffers for the picture, which a hostile header sizes.
    if (!Prepare(d, picture, grey)) {
        jpeg_destroy_decompress(&d.cinfo);
        return false;
    }

    jpeg_start_decompress(&d.cinfo);
    const int width = picture.Width();
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = picture.Scanline(static_cast<int>(d.cinfo.output_scanline));
        jpeg_read_scanlines(&d.cinfo, &row, 1);
        if (grey) continue;
        // The library gives R,G,B; a 24-bit DIB holds B,G,R.
        for (int x = 0; x < width; ++x, row += 3) std::swap(row[0], row[2]);
    }
    jpeg_finish_decompress(&d.cinfo);
    jpeg_destroy_decompress(&d.cinfo);
    return true;
}

PictureSize Decode(const std::uint8_t* data, std::size_t size, PictureSize box, TBitmap& bitmap) {
    TBitmap decoded;
    PictureSize full;
    Decompressor d{};  // zeroed: destroying after a failed create finds no memory manager
    if (!Decompress(d, data, size, box, decoded, full)) {
        if (d.failure) std::rethrow_exception(d.failure);
        throw jpeg::JpegFailure(d.err);
    }
    bitmap.Take(std::move(decoded));
    return full;
}

}  // namespace

void ReadJpeg(const std::uint8_t* data, std::size_t size, TBitmap& bitmap) { Decode(data, size, {}, bitmap); }

PictureSize ReadJpegPreview(const std::uint8_t* data, std::size_t size, int boxWidth, int boxHeight, TBitmap& bitmap) {
    return Decode(data, size, {boxWidth, boxHeight}, bitmap);
}

}  // namespace graphics
