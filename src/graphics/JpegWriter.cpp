#include "graphics/JpegWriter.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <limits>
#include <string>

#include <jerror.h>
#include <jpeglib.h>

#include "base/Exception.h"
#include "graphics/JpegFailure.h"
#include "graphics/PixelRows.h"

namespace graphics {

namespace {

// Collects the stream in a vector that doubles whenever the library fills it.
struct Destination {
    jpeg_destination_mgr pub;  // first, so the library's pointer is ours
    std::vector<std::uint8_t>* out;
};

constexpr std::size_t FirstBufferSize = 64 * 1024;

// Resizes without letting an exception reach the library.
bool TryResize(std::vector<std::uint8_t>& buffer, std::size_t size) noexcept {
    try {
        buffer.resize(size);
        return true;
    } catch (...) {
        return false;
    }
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    if (!TryResize(*dest->out, FirstBufferSize)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    dest->pub.next_output_byte = dest->out->data();
    dest->pub.free_in_buffer = dest->out->size();
}

// Called with the whole buffer full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    const std::size_t used = dest->out->size();
    if (used > std::numeric_limits<std::size_t>::max() / 2 || !TryResize(*dest->out, used * 2))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = dest->out->size() - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);  // shrinks: cannot throw
}

// Everything the library touches, created by WriteJpeg before the jump point is set, so none of
// it is a local of the function that calls setjmp.
struct Compressor {
    jpeg_compress_struct cinfo;
    core::JpegErrorManager err;
    Destination dest;
};

// Drives the library. Holds no object with a destructor: a library error longjmps back here.
// wide holds Width() 32-bit pixels, rgb 3 * Width() bytes. Returns false after an error, the
// library's message number in c.err.Pub.msg_code.
bool Compress(Compressor& c, const TBitmap& bitmap, std::uint32_t* wide, JSAMPLE* rgb) {
    c.cinfo.err = core::InstallJpegErrorManager(c.err);
    if (setjmp(c.err.Jump)) {
        jpeg_destroy_compress(&c.cinfo);
        return false;
    }
    jpeg_create_compress(&c.cinfo);

    c.dest.pub.init_destination = InitDestination;
    c.dest.pub.empty_output_buffer = EmptyOutputBuffer;
    c.dest.pub.term_destination = TermDestination;
    c.cinfo.dest = &c.dest.pub;

    const int width = bitmap.Width(), height = bitmap.Height();
    c.cinfo.image_width = static_cast<JDIMENSION>(width);
    c.cinfo.image_height = static_cast<JDIMENSION>(height);
    c.cinfo.input_components = 3;
    c.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c.cinfo);
    jpeg_set_quality(&c.cinfo, 90, TRUE);
    jpeg_start_compress(&c.cinfo, TRUE);  // an empty picture fails here

    const PixelFormat format = bitmap.Format();
    const std::vector<RGBQuad>& palette = bitmap.Palette();
    JSAMPROW rows[1] = {rgb};
    for (int y = 0; y < height; ++y) {
        ExpandRow(bitmap.Scanline(y), format, palette, 0, width, wide);
        JSAMPLE* p = rgb;
        for (int x = 0; x < width; ++x, p += 3) {
            const std::uint32_t v = wide[x];  // 0x00RRGGBB
            p[0] = static_cast<JSAMPLE>(v >> 16);
            p[1] = static_cast<JSAMPLE>(v >> 8);
            p[2] = static_cast<JSAMPLE>(v);
        }
        jpeg_write_scanlines(&c.cinfo, rows, 1);
    }
    jpeg_finish_compress(&c.cinfo);
    jpeg_destroy_compress(&c.cinfo);
    return true;
}

}  // namespace

std::vector<std::uint8_t> WriteJpeg(const TBitmap& bitmap) {
    std::vector<std::uint8_t> out;
    const std::size_t width = static_cast<std::size_t>(bitmap.Width());
    std::vector<std::uint32_t> wide(width + 1);  // + 1: never empty, data() never null
    std::vector<JSAMPLE> rgb(3 * width + 1);
    Compressor c{};  // zeroed: destroying after a failed create finds no memory manager
    c.dest.out = &out;
    if (!Compress(c, bitmap, wide.data(), rgb.data()))
        throw jpeg::JpegFailure(c.err);
    return out;
}

}  // namespace graphics
