#include "graphics/JpegCrop.h"

#include <cstdlib>

#include <jerror.h>

#include "graphics/JpegFailure.h"
#include "core/JpegLimits.h"
#include "core/ExifOrientation.h"

extern "C" {
#include <transupp.h>
}

namespace graphics {

namespace {

// libjpeg's state for one crop: plain data only, as libjpeg's errors longjmp past this frame.
struct Crop {
    jpeg_decompress_struct src;
    jpeg_compress_struct dst;
    core::JpegErrorManager err;  // both objects', so one longjmp target serves them
    jpeg_progress_mgr monitor;
    jpeg_transform_info transform;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
};

// Stops a file whose scans would cost without bound (see JpegLimits.h).
void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && jpeglimits::TooManyScans(*reinterpret_cast<j_decompress_ptr>(cinfo)))
        ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
}

// A baseline Huffman file codes an AC coefficient of 8-bit data in at most 10 bits and a DC
// difference in at most 11: coefficients past that (arithmetic-coded or hand-made progressive
// sources hold them) would be written as other values. Checks every block the cut writes, each
// DC within -1024..1023 so that any difference between two of them fits.
void CheckCoefficientsFitHuffman(Crop& c, jvirt_barray_ptr* coefficients) {
    for (int ci = 0; ci < c.dst.num_components; ++ci) {
        const jpeg_component_info& component = c.dst.comp_info[ci];
        for (JDIMENSION row = 0; row < component.height_in_blocks; ++row) {
            const JBLOCKARRAY blocks = c.src.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&c.src),
                                                                     coefficients[ci], row, 1, FALSE);
            for (JDIMENSION column = 0; column < component.width_in_blocks; ++column) {
                const JCOEF* block = blocks[0][column];
                bool fits = block[0] >= -1024 && block[0] <= 1023;
                for (int k = 1; k < DCTSIZE2; ++k) fits &= block[k] >= -1023 && block[k] <= 1023;
                if (!fits) ERREXIT(&c.src, JERR_BAD_DCT_COEF);
            }
        }
    }
}

// Returns false on a libjpeg error, or when the rectangle is off the grid or outside the
// picture; c.out then holds whatever was written (to be freed).
bool RunCrop(Crop& c, const std::uint8_t* data, std::size_t size, Rect rect) {
    c.src.err = c.dst.err = core::InstallJpegErrorManager(c.err);
    jpeg_create_decompress(&c.src);
    jpeg_create_compress(&c.dst);
    if (setjmp(c.err.Jump)) return false;
    c.src.mem->max_memory_to_use = static_cast<long>(TBitmap::MaxPixelBytes);
    c.monitor.progress_monitor = LimitScans;
    c.src.progress = &c.monitor;
    jpeg_mem_src(&c.src, data, static_cast<unsigned long>(size));
    jcopy_markers_setup(&c.src, JCOPYOPT_ICC);
    jpeg_read_header(&c.src, TRUE);
    if (!CutsOnGrid(rect, static_cast<int>(c.src.image_width), static_cast<int>(c.src.image_height),
                    c.src.max_h_samp_factor * DCTSIZE, c.src.max_v_samp_factor * DCTSIZE))
        return false;

    c.transform.transform = JXFORM_NONE;
    c.transform.crop = TRUE;
    c.transform.crop_width = static_cast<JDIMENSION>(rect.Width());
    c.transform.crop_width_set = JCROP_POS;
    c.transform.crop_height = static_cast<JDIMENSION>(rect.Height());
    c.transform.crop_height_set = JCROP_POS;
    c.transform.crop_xoffset = static_cast<JDIMENSION>(rect.Left);
    c.transform.crop_xoffset_set = JCROP_POS;
    c.transform.crop_yoffset = static_cast<JDIMENSION>(rect.Top);
    c.transform.crop_yoffset_set = JCROP_POS;
    if (!jtransform_request_workspace(&c.src, &c.transform)) return false;
    jvirt_barray_ptr* srcCoefficients = jpeg_read_coefficients(&c.src);
    // A damaged file (data cut short, a corrupt segment) reads with warnings and made-up blocks,
    // which a decoder for showing fills in its own way: such a file is not cut as it stands.
    if (c.err.Pub.num_warnings > 0) return false;
    jpeg_copy_critical_parameters(&c.src, &c.dst);
    jvirt_barray_ptr* dstCoefficients =
        jtransform_adjust_parameters(&c.src, &c.dst, srcCoefficients, &c.transform);
    jpeg_mem_dest(&c.dst, &c.out, &c.outSize);
    jpeg_write_coefficients(&c.dst, dstCoefficients);
    jcopy_markers_execute(&c.src, &c.dst, JCOPYOPT_ICC);
    jtransform_execute_transform(&c.src, &c.dst, srcCoefficients, &c.transform);
    CheckCoefficientsFitHuffman(c, dstCoefficients);  // before the blocks are coded
    jpeg_finish_compress(&c.dst);
    jpeg_finish_decompress(&c.src);
    return true;
}

}  // namespace

std::optional<JpegLayout> ReadJpegLayout(const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct src;
    core::JpegErrorManager err;
    src.err = core::InstallJpegErrorManager(err);
    jpeg_create_decompress(&src);
    JpegLayout layout;
    bool read = false;
    if (!setjmp(err.Jump)) {
        jpeg_mem_src(&src, data, static_cast<unsigned long>(size));
        jpeg_save_markers(&src, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&src, TRUE);
        layout.Width = static_cast<int>(src.image_width);
        layout.Height = static_cast<int>(src.image_height);
        layout.GridWidth = src.max_h_samp_factor * DCTSIZE;
        layout.GridHeight = src.max_v_samp_factor * DCTSIZE;
        layout.Arithmetic = src.arith_code;
        for (int i = 0; i < src.num_components; ++i)
            if (src.comp_info[i].h_samp_factor != src.max_h_samp_factor ||
                src.comp_info[i].v_samp_factor != src.max_v_samp_factor)
                layout.Subsampled = true;
        for (jpeg_saved_marker_ptr m = src.marker_list; m && layout.Orientation == 0; m = m->next)
            if (m->marker == JPEG_APP0 + 1) layout.Orientation = core::ExifOrientation(m->data, m->data_length);
        read = true;
    }
    jpeg_destroy_decompress(&src);
    if (!read) return std::nullopt;
    return layout;
}

bool CutsOnGrid(const Rect& rect, int width, int height, int gridWidth, int gridHeight) {
    return rect.Left >= 0 && rect.Top >= 0 && rect.Width() > 0 && rect.Height() > 0 && rect.Right <= width &&
           rect.Bottom <= height && rect.Left % gridWidth == 0 && rect.Top % gridHeight == 0;
}

std::vector<std::uint8_t> CropJpegLossless(const std::uint8_t* data, std::size_t size, Rect rect) {
    auto* c = new Crop{};  // large and plain: on the heap, untouched by the longjmp
    const bool done = RunCrop(*c, data, size, rect);
    std::vector<std::uint8_t> bytes;
    if (done && c->out) bytes.assign(c->out, c->out + c->outSize);
    const base::Exception failure = jpeg::JpegFailure(c->err);
    jpeg_destroy_compress(&c->dst);
    jpeg_destroy_decompress(&c->src);
    std::free(c->out);
    delete c;
    if (!done) throw failure;
    return bytes;
}

}  // namespace graphics
