// libFuzzer target for the JPEG preview: any input must either throw base::Exception, leaving
// the bitmap as it was, or give a picture. Where the DC reading takes a file and libjpeg would
// build its eighth-size picture from DC coefficients alone too, the two must agree exactly.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "base/Exception.h"
#include "core/JpegErrorManager.h"
#include "graphics/Bitmap.h"
#include "graphics/JpegDcPicture.h"
#include "graphics/JpegReader.h"

namespace {

using graphics::PixelFormat;
using graphics::TBitmap;
using graphics::jpegdc::Frame;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Library {
    jpeg_decompress_struct cinfo;
    core::JpegErrorManager err;
};

void Start(Library& l, const std::uint8_t* data, std::size_t size) {
    l.cinfo.err = core::InstallJpegErrorManager(l.err);
    jpeg_create_decompress(&l.cinfo);
    l.cinfo.mem->max_memory_to_use = 256l << 20;
    jpeg_mem_src(&l.cinfo, data, static_cast<unsigned long>(size));
}

// The library's eighth-size picture, 8-bit grey or R, G, B, top down. Holds nothing with a
// destructor: the library may jump out.
bool LibraryEighth(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& samples,
                   std::optional<Frame>& frame, std::size_t& start) {
    Library l;
    if (setjmp(l.err.Jump)) {
        jpeg_destroy_decompress(&l.cinfo);
        return false;
    }
    Start(l, data, size);
    jpeg_read_header(&l.cinfo, TRUE);
    frame = graphics::jpegdc::FrameOf(l.cinfo);
    start = static_cast<std::size_t>(l.cinfo.src->next_input_byte - data);
    if (!frame || std::uint64_t{l.cinfo.image_width} * l.cinfo.image_height > (1u << 24)) {
        jpeg_destroy_decompress(&l.cinfo);
        return false;
    }
    if (l.cinfo.jpeg_color_space != JCS_GRAYSCALE) l.cinfo.out_color_space = JCS_RGB;
    l.cinfo.scale_num = 1;
    l.cinfo.scale_denom = 8;
    l.cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&l.cinfo);
    const std::size_t row = std::size_t{l.cinfo.output_width} * l.cinfo.output_components;
    samples.resize(row * l.cinfo.output_height);
    while (l.cinfo.output_scanline < l.cinfo.output_height) {
        JSAMPROW rows[1] = {samples.data() + row * l.cinfo.output_scanline};
        jpeg_read_scanlines(&l.cinfo, rows, 1);
    }
    jpeg_destroy_decompress(&l.cinfo);
    return true;
}

// libjpeg decodes a component at an eighth from its DC coefficient unless its colour is shared
// by two pixels both ways at that scale.
bool DcOnlyInTheLibrary(const Frame& frame) {
    if (frame.Count == 1) return true;
    int maxH = 1, maxV = 1;
    for (int c = 0; c < frame.Count; ++c) {
        maxH = std::max(maxH, frame.Components[c].H);
        maxV = std::max(maxV, frame.Components[c].V);
    }
    for (int c = 0; c < frame.Count; ++c)
        if (maxH % (2 * frame.Components[c].H) == 0 && maxV % (2 * frame.Components[c].V) == 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmap preview(PixelFormat::pf8bit);
    preview.SetSize(3, 2);
    preview.Scanline(1)[2] = 0x5A;
    try {
        graphics::ReadJpegPreview(data, size, 1, 1, preview);
        Check(preview.Format() == PixelFormat::pf8bit || preview.Format() == PixelFormat::pf24bit);
    } catch (const base::Exception&) {
        Check(preview.Width() == 3 && preview.Height() == 2 && preview.Scanline(1)[2] == 0x5A);
    }

    std::vector<std::uint8_t> expected;
    std::optional<Frame> frame;
    std::size_t start = 0;
    if (!LibraryEighth(data, size, expected, frame, start) || !DcOnlyInTheLibrary(*frame)) return 0;
    TBitmap dc;
    if (!graphics::jpegdc::ReadDcPicture(*frame, data + start, size - start, dc)) return 0;
    std::size_t i = 0;
    for (int y = 0; y < dc.Height(); ++y) {
        const std::uint8_t* p = dc.Scanline(y);
        for (int x = 0; x < dc.Width(); ++x) {
            if (dc.Format() == PixelFormat::pf8bit) {
                Check(p[x] == expected[i++]);
            } else {  // B, G, R in the bitmap
                Check(p[3 * x + 2] == expected[i] && p[3 * x + 1] == expected[i + 1] && p[3 * x] == expected[i + 2]);
                i += 3;
            }
        }
    }
    Check(i == expected.size());
    return 0;
}
