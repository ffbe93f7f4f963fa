#include "graphics/JpegReader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "base/Exception.h"
#include "graphics/ByteSource.h"
#include "graphics/GreyPalette.h"
#include "graphics/JpegDcPicture.h"
#include "graphics/JpegFailure.h"
#include "core/JpegLimits.h"
#include "graphics/PreviewSize.h"

namespace graphics {

namespace {

// The file goes to the library a chunk at a time, so only a chunk of it is held.
constexpr std::size_t ChunkBytes = 64 * 1024;
// The DC reading goes through a picture's data in a fraction of the library's time, so its reads
// are bigger: each read of a file has a cost of its own.
constexpr std::size_t ScanWindowBytes = 512 * 1024;

// Everything the library touches, created before the jump point is set, so none of it is a
// local of the function that calls setjmp.
struct Decompressor {
    jpeg_decompress_struct cinfo;
    core::JpegErrorManager err;
    jpeg_source_mgr src;
    ByteSource* file;
    std::uint64_t next;    // where the next chunk starts
    std::uint8_t* chunk;   // ChunkBytes for the library's input
    std::exception_ptr failure;  // a failure of ours (reading, the picture's size) rather than the library's
    jpeg_progress_mgr monitor;
    jpeglimits::MadeUpRows madeUp;
};

Decompressor& Of(j_decompress_ptr cinfo) { return *static_cast<Decompressor*>(cinfo->client_data); }

void EmitMessage(j_common_ptr cinfo, int level) {
    if (level < 0) Of(reinterpret_cast<j_decompress_ptr>(cinfo)).madeUp.Warned(cinfo->err->msg_code);
}

// libjpeg's progress monitor: runs for every row of iMCUs while a multi-scan file's scans are
// taken in, and for every row put out. Holds the work a file can cost to that of a real one.
void Monitor(j_common_ptr cinfo) {
    const auto dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (jpeglimits::TooManyScans(*dinfo)) ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
    if (!Of(dinfo).madeUp.Row(*dinfo)) ERREXIT(cinfo, JERR_INPUT_EOF);
}

void InitSource(j_decompress_ptr) {}

// Running out means the file was cut short: the library's own memory source would pretend an end
// marker and show a half-grey picture instead.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    Decompressor& d = Of(cinfo);
    const std::uint64_t left = d.file->Size() - d.next;
    if (left == 0) ERREXIT(cinfo, JERR_INPUT_EOF);
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(ChunkBytes, left));
    bool failed = false;
    try {  // nothing may unwind through the library
        d.file->Read(d.next, d.chunk, count);
    } catch (...) {
        d.failure = std::current_exception();
        failed = true;
    }
    if (failed) ERREXIT(cinfo, JERR_FILE_READ);
    d.next += count;
    d.src.next_input_byte = d.chunk;
    d.src.bytes_in_buffer = count;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    Decompressor& d = Of(cinfo);
    auto skip = static_cast<std::uint64_t>(count);
    if (skip <= d.src.bytes_in_buffer) {
        d.src.next_input_byte += skip;
        d.src.bytes_in_buffer -= static_cast<std::size_t>(skip);
        return;
    }
    skip -= d.src.bytes_in_buffer;
    d.src.bytes_in_buffer = 0;
    if (skip > d.file->Size() - d.next) ERREXIT(cinfo, JERR_INPUT_EOF);
    d.next += skip;
}

void TermSource(j_decompress_ptr) {}

// Sizes the picture for the decoded rows: 24-bit, or 8-bit with a grey palette. Runs between
// library calls, so it must not throw; a failure is kept for ReadJpeg to rethrow.
bool Prepare(Decompressor& d, TBitmap& picture, bool grey) noexcept {
    try {
        TBitmap sized(grey ? PixelFormat::pf8bit : PixelFormat::pf24bit);
        if (grey) sized.SetPalette(GreyPalette(256));
        // Checks the size against the bitmap's limits before allocating anything.
        sized.SetSize(static_cast<int>(d.cinfo.output_width), static_cast<int>(d.cinfo.output_height));
        picture.Take(std::move(sized));
        return true;
    } catch (...) {
        d.failure = std::current_exception();
        return false;
    }
}

// The eighth-size picture from the DC coefficients of the scan that starts where the header
// ended; false where its data do not decode cleanly, or on any failure (the library's way of
// decoding reports it).
bool ReadDcPreview(Decompressor& d, const jpegdc::Frame& frame, TBitmap& picture) noexcept {
    try {
        const std::uint64_t start = d.next - d.src.bytes_in_buffer;
        ByteWindow scan(*d.file, start, d.file->Size() - start, ScanWindowBytes);
        return jpegdc::ReadDcPicture(frame, scan, picture);
    } catch (...) {
        return false;
    }
}

enum class Outcome { Decoded, Failed, DcRefused };

// Drives the library. Holds no object with a destructor: a library error longjmps back here.
// After a failure, the library's message number is in d.err.Pub.msg_code, or d.failure is set.
// With a box, the picture comes at the smallest of the library's scales 1/8 ... 8/8 that still
// covers the size it is shown at in that box: the inverse DCT does the reduction. At 1/8, the DC
// coefficients alone make the picture where they can (tryDc): DcRefused where they could not,
// to be decoded again by the library.
Outcome Decompress(Decompressor& d, PictureSize box, bool tryDc, TBitmap& picture, PictureSize& full) {
    d.cinfo.err = core::InstallJpegErrorManager(d.err);
    d.err.Pub.emit_message = EmitMessage;
    if (setjmp(d.err.Jump)) {
        jpeg_destroy_decompress(&d.cinfo);
        return Outcome::Failed;
    }
    jpeg_create_decompress(&d.cinfo);
    d.cinfo.client_data = &d;
    // Bounds the library's own whole-picture buffers (progressive files) as the bitmap is bounded.
    d.cinfo.mem->max_memory_to_use = static_cast<long>(TBitmap::MaxPixelBytes);

    d.src.init_source = InitSource;
    d.src.fill_input_buffer = FillInputBuffer;
    d.src.skip_input_data = SkipInputData;
    d.src.resync_to_restart = jpeg_resync_to_restart;
    d.src.term_source = TermSource;
    d.cinfo.src = &d.src;
    d.monitor.progress_monitor = Monitor;
    d.cinfo.progress = &d.monitor;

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
        if (const std::optional<jpegdc::Frame> frame = jpegdc::FrameOf(d.cinfo); tryDc && frame && d.cinfo.scale_num == 1) {
            const bool read = ReadDcPreview(d, *frame, picture);
            jpeg_destroy_decompress(&d.cinfo);
            return read ? Outcome::Decoded : Outcome::DcRefused;
        }
    }
    // Before the library allocates its buffers for the picture, which a hostile header sizes.
    if (!Prepare(d, picture, grey)) {
        jpeg_destroy_decompress(&d.cinfo);
        return Outcome::Failed;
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
    return Outcome::Decoded;
}

PictureSize Decode(ByteSource& file, PictureSize box, TBitmap& bitmap) {
    std::vector<std::uint8_t> chunk(ChunkBytes);
    TBitmap decoded;
    PictureSize full;
    // False where the DC coefficients could not make the picture; throws on a failure.
    const auto pass = [&](bool tryDc) {
        Decompressor d{};  // zeroed: destroying after a failed create finds no memory manager
        d.file = &file;
        d.chunk = chunk.data();
        const Outcome outcome = Decompress(d, box, tryDc, decoded, full);
        if (outcome == Outcome::Failed) {
            if (d.failure) std::rethrow_exception(d.failure);
            throw jpeg::JpegFailure(d.err);
        }
        return outcome == Outcome::Decoded;
    };
    if (!pass(true)) pass(false);
    bitmap.Take(std::move(decoded));
    return full;
}

}  // namespace

void ReadJpeg(ByteSource& file, TBitmap& bitmap) { Decode(file, {}, bitmap); }

void ReadJpeg(const std::uint8_t* data, std::size_t size, TBitmap& bitmap) {
    MemorySource memory(data, size);
    ReadJpeg(memory, bitmap);
}

PictureSize ReadJpegPreview(ByteSource& file, int boxWidth, int boxHeight, TBitmap& bitmap) {
    return Decode(file, {boxWidth, boxHeight}, bitmap);
}

PictureSize ReadJpegPreview(const std::uint8_t* data, std::size_t size, int boxWidth, int boxHeight, TBitmap& bitmap) {
    MemorySource memory(data, size);
    return ReadJpegPreview(memory, boxWidth, boxHeight, bitmap);
}

}  // namespace graphics
