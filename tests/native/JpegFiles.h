#pragma once
// JPEG files made with the library's compressor, for the reader's tests. Fixtures only: the
// inputs are valid, so the library's default error handling (which ends the process) never runs.
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace jpegfiles {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    J_COLOR_SPACE Input = JCS_RGB;      // JCS_RGB, JCS_GRAYSCALE or JCS_CMYK samples
    J_COLOR_SPACE Stored = JCS_UNKNOWN;  // the library's choice for the input unless set
    int Quality = 95;
    int H = 2, V = 2;  // the first component's sampling factors (the others' are 1)
    bool Progressive = false, Arithmetic = false, OptimizedTables = false;
    unsigned RestartInterval = 0;  // MCUs between restart markers
    std::vector<jpeg_scan_info> Scans;  // a progressive scan script of our own, when not empty
};

// sample(x, y, channel) gives the input's samples.
inline Bytes Compress(int width, int height, const Options& o, const std::function<int(int, int, int)>& sample) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);

    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = o.Input == JCS_GRAYSCALE ? 1 : o.Input == JCS_CMYK ? 4 : 3;
    cinfo.in_color_space = o.Input;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, o.Quality, TRUE);
    if (o.Stored != JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, o.Stored);
    cinfo.comp_info[0].h_samp_factor = o.H;
    cinfo.comp_info[0].v_samp_factor = o.V;
    cinfo.arith_code = o.Arithmetic ? TRUE : FALSE;
    cinfo.optimize_coding = o.OptimizedTables ? TRUE : FALSE;
    cinfo.restart_interval = o.RestartInterval;
    if (o.Progressive) jpeg_simple_progression(&cinfo);
    if (!o.Scans.empty()) {
        cinfo.scan_info = o.Scans.data();
        cinfo.num_scans = static_cast<int>(o.Scans.size());
    }
    jpeg_start_compress(&cinfo, TRUE);

    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * cinfo.input_components);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        JSAMPLE* p = row.data();
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < cinfo.input_components; ++c) *p++ = static_cast<JSAMPLE>(sample(x, y, c));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The file with one coefficient of its first component set (the block at row and column of
// blocks, k in natural order: 0 the DC), written arithmetic-coded, which holds any value.
inline Bytes WithCoefficient(const Bytes& file, JDIMENSION row, JDIMENSION column, int k, JCOEF value) {
    jpeg_decompress_struct src;
    jpeg_error_mgr srcErr;
    src.err = jpeg_std_error(&srcErr);
    jpeg_create_decompress(&src);
    jpeg_mem_src(&src, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&src, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);
    JBLOCKARRAY blocks = src.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&src), coefficients[0], row, 1, TRUE);
    blocks[0][column][k] = value;

    jpeg_compress_struct dst;
    jpeg_error_mgr dstErr;
    dst.err = jpeg_std_error(&dstErr);
    jpeg_create_compress(&dst);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&dst, &buffer, &size);
    jpeg_copy_critical_parameters(&src, &dst);
    dst.arith_code = TRUE;
    jpeg_write_coefficients(&dst, coefficients);
    jpeg_finish_compress(&dst);
    jpeg_finish_decompress(&src);
    jpeg_destroy_compress(&dst);
    jpeg_destroy_decompress(&src);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// The file with count more scans of the first component's AC coefficients just before its end
// marker, each without data: the library makes up every block of the picture for each.
inline Bytes WithScansWithoutData(Bytes file, int count) {
    const Bytes scan = {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x00};
    for (int i = 0; i < count; ++i) file.insert(file.end() - 2, scan.begin(), scan.end());
    return file;
}

}  // namespace jpegfiles
