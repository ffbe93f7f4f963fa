#include "jpeg/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h uses FILE without including it
#include <cstring>
#include <new>
#include <optional>

#include <jerror.h>
#include <jpeglib.h>

#include "core/BandProgress.h"
#include "core/ExifOrientation.h"
#include "core/JpegErrorManager.h"
#include "core/JpegLimits.h"

namespace spi {

namespace {

// libjpeg is C: its errors longjmp back to the function that set the jump point, which holds
// only plain data. Everything that must survive the jump lives in a Decoder made by the caller.

// The source hands over the whole file at once. When the library wants more, the file was cut
// short: it gets an end marker, as from the library's own memory source, so the entropy decoder
// can look ahead past the last bytes; rows it then has to make up are whitened afterwards.
struct Source {
    jpeg_source_mgr Pub;  // first, so the library's pointer is ours
    bool Ended = false;
};

struct Decoder {
    jpeg_decompress_struct Cinfo;
    core::JpegErrorManager Err;
    Source Input;
    jpeg_progress_mgr Monitor;

    PictureFormat Format;        // as shown: upright
    int Orientation = 1;
    int Channels = 3;            // bytes of a pixel from the library: 1 grey, 3 B,G,R, 4 C,M,Y,K
    bool Inverted = false;       // CMYK stored inverted, as Adobe's programs write it
    std::uint8_t* Band = nullptr;   // rows as stored, when they can't go straight to their place
    std::uint32_t Pending = 0;      // rows in the band not yet placed
    std::uint32_t RowsRead = 0;
    std::uint32_t RowsWhole = UINT32_MAX;  // rows made before the data ran out, once it has

    std::optional<core::BandProgress> Bands;  // while the picture is decoded (not while the header is read)
    int Scans = 1;                // scans in the data: the passes a multi-scan file takes in
    bool MultiScan = false;       // all scans are taken in before the first row comes out
    bool Output = false;          // rows are coming out
    bool Stopped = false;          // the sink asked to stop
    jpeglimits::MadeUpRows MadeUp;  // while a multi-scan file's scans are taken in

    Decoder() {
        // Zeroed: destroying after a failed create finds no memory manager.
        std::memset(&Cinfo, 0, sizeof Cinfo);
        std::memset(&Err, 0, sizeof Err);
        std::memset(&Input.Pub, 0, sizeof Input.Pub);
        std::memset(&Monitor, 0, sizeof Monitor);
    }
    ~Decoder() {
        delete[] Band;
        jpeg_destroy_decompress(&Cinfo);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
};

// Warnings (damaged data) are not reported; errors end in a result code. The warning that the
// entropy decoder needed bits past the data marks where a cut-short file's rows stop being real;
// before the data's end, that a scan's blocks are being made up.
void EmitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || cinfo->err->msg_code != JWRN_HIT_MARKER) return;
    Decoder& d = *static_cast<Decoder*>(reinterpret_cast<core::JpegErrorManager*>(cinfo->err)->Owner);
    if (!d.Input.Ended) {
        d.MadeUp.Warned(cinfo->err->msg_code);
    } else if (d.RowsWhole == UINT32_MAX) {
        d.RowsWhole = d.Cinfo.output_scanline;
    }
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

constexpr JOCTET EndMarker[2] = {0xFF, JPEG_EOI};

boolean FillInputBuffer(j_decompress_ptr cinfo) {
    reinterpret_cast<Source*>(cinfo->src)->Ended = true;
    cinfo->src->next_input_byte = EndMarker;
    cinfo->src->bytes_in_buffer = sizeof EndMarker;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    jpeg_source_mgr* src = cinfo->src;
    while (count > 0 && static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        count -= static_cast<long>(src->bytes_in_buffer);
        FillInputBuffer(cinfo);
    }
    if (count <= 0) return;
    src->next_input_byte += count;
    src->bytes_in_buffer -= static_cast<std::size_t>(count);
}

// Start-of-scan markers in the data (an embedded thumbnail's count too: an estimate).
int CountScanMarkers(const std::uint8_t* data, std::size_t size) {
    int scans = 0;
    for (std::size_t i = 0; i + 1 < size; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xDA) ++scans;
    return std::max(scans, 1);
}

// libjpeg's progress monitor, called for every row of iMCUs while the scans are taken in and for
// every output row. Progress goes to the sink in rows of the picture, at the start of each band:
// a multi-scan file's scans count for the first half, its rows coming out for the second. A stop
// the sink asks for, a file with too many scans, and one whose scans make up more rows than they
// have, end the decode from here. Only a multi-scan file's scans can multiply what made-up rows
// cost; a single scan, or what a cut-short file lacks (whitened afterwards), costs one pass at most.
void Monitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    const auto dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (jpeglimits::TooManyScans(*dinfo)) ERREXIT(cinfo, JERR_BAD_SCAN_SCRIPT);
    Decoder& d = *static_cast<Decoder*>(reinterpret_cast<core::JpegErrorManager*>(cinfo->err)->Owner);
    if (d.MultiScan && !d.Output && !d.Input.Ended && !d.MadeUp.Row(*dinfo)) ERREXIT(cinfo, JERR_INPUT_EOF);
    if (!d.Bands) return;
    const std::uint64_t height = dinfo->output_height;  // rows as stored, whatever the orientation
    std::uint64_t done;
    if (!d.MultiScan) {
        done = height * dinfo->output_scanline / dinfo->output_height;
    } else if (d.Output) {
        done = height / 2 + (height - height / 2) * dinfo->output_scanline / dinfo->output_height;
    } else {
        const std::uint64_t rows = std::max<JDIMENSION>(dinfo->total_iMCU_rows, 1);
        const std::uint64_t scan = static_cast<std::uint64_t>(std::clamp(dinfo->input_scan_number, 1, d.Scans)) - 1;
        const std::uint64_t row = std::min<std::uint64_t>(dinfo->input_iMCU_row, rows);
        done = height / 2 * (scan * rows + row) / (static_cast<std::uint64_t>(d.Scans) * rows);
    }
    if (!d.Bands->UpTo(done)) {
        d.Stopped = true;
        std::longjmp(d.Err.Jump, 1);
    }
}

Result Failure(const Decoder& d) {
    const int code = d.Err.Pub.msg_code;
    const bool tooLarge = code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE || code == JERR_IMAGE_TOO_BIG;
    return tooLarge ? Result::NoMemory : Result::BrokenData;
}

std::uint16_t Dpi(unsigned density, int unit) {
    if (unit == 1) return static_cast<std::uint16_t>(density);
    if (unit == 2) return static_cast<std::uint16_t>(density * 254u / 100u > 65535u ? 65535u : density * 254u / 100u);
    return 0;
}

// Reads the header and the Exif orientation and chooses the output. Holds no object with a
// destructor: a library error longjmps out of it.
void ReadHeader(Decoder& d, const std::uint8_t* data, std::size_t size) {
    jpeg_create_decompress(&d.Cinfo);
    // Bounds the library's own whole-picture buffers (progressive files) as the rows are bounded.
    d.Cinfo.mem->max_memory_to_use = static_cast<long>(MaxPixelBytes);
    jpeg_source_mgr& src = d.Input.Pub;
    src.init_source = InitSource;
    src.fill_input_buffer = FillInputBuffer;
    src.skip_input_data = SkipInputData;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = TermSource;
    src.next_input_byte = data;
    src.bytes_in_buffer = size;
    d.Cinfo.src = &src;
    d.Monitor.progress_monitor = Monitor;
    d.Cinfo.progress = &d.Monitor;
    jpeg_save_markers(&d.Cinfo, JPEG_APP0 + 1, 0xFFFF);

    jpeg_read_header(&d.Cinfo, TRUE);
    for (jpeg_saved_marker_ptr m = d.Cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1) continue;
        if (const int orientation = core::ExifOrientation(m->data, m->data_length); orientation != 0) {
            d.Orientation = orientation;
            break;
        }
    }

    PictureFormat& f = d.Format;
    switch (d.Cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.Cinfo.out_color_space = JCS_GRAYSCALE;
        d.Channels = 1;
        f.BitCount = 8;
        f.Colours = 256;
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            f.Palette[i] = PaletteEntry{v, v, v, 0};
        }
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        d.Cinfo.out_color_space = JCS_EXT_BGR;
        d.Channels = 3;
        f.BitCount = 24;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        d.Cinfo.out_color_space = JCS_CMYK;
        d.Channels = 4;
        d.Inverted = d.Cinfo.saw_Adobe_marker;
        f.BitCount = 24;
        break;
    default: ERREXIT(&d.Cinfo, JERR_CONVERSION_NOTIMPL);
    }
    jpeg_calc_output_dimensions(&d.Cinfo);
    const bool swap = core::SwapsSides(d.Orientation);
    f.Width = swap ? d.Cinfo.output_height : d.Cinfo.output_width;
    f.Height = swap ? d.Cinfo.output_width : d.Cinfo.output_height;
    const std::uint16_t x = Dpi(d.Cinfo.X_density, d.Cinfo.density_unit);
    const std::uint16_t y = Dpi(d.Cinfo.Y_density, d.Cinfo.density_unit);
    f.XDpi = swap ? y : x;
    f.YDpi = swap ? x : y;
}

Result Header(Decoder& d, const std::uint8_t* data, std::size_t size) {
    d.Cinfo.err = core::InstallJpegErrorManager(d.Err, &d);
    d.Err.Pub.emit_message = EmitMessage;
    if (setjmp(d.Err.Jump)) return Failure(d);
    ReadHeader(d, data, size);
    return CheckSize(d.Format.Width, d.Format.Height, d.Format.BitCount);
}

// C, M, Y, K to B, G, R in place (each pixel's bytes are read before any of them is written).
void CmykToBgr(std::uint8_t* line, std::uint32_t width, bool inverted) {
    std::uint8_t* out = line;
    for (std::uint32_t x = 0; x < width; ++x, line += 4, out += 3) {
        unsigned c = line[0], m = line[1], y = line[2], k = line[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // Each value is now the ink's absence: what the paper shows through.
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// Puts stored rows [sy, sy + count) (pixels of the DIB's format, each pitch bytes after the last)
// where the orientation shows them. The quarter turns and diagonal mirrors make stored rows
// displayed columns: a band of rows goes column by column, so each displayed row gets a run of
// count pixels at once rather than one.
void Place(const Decoder& d, const RowWriter& rows, std::uint32_t sy, std::uint32_t count, const std::uint8_t* band,
           std::size_t pitch) {
    const std::uint32_t w = d.Cinfo.output_width, h = d.Cinfo.output_height;
    const std::ptrdiff_t p = d.Format.BitCount / 8;
    const auto s = static_cast<std::ptrdiff_t>(rows.Stride());
    if (!core::SwapsSides(d.Orientation)) {
        for (std::uint32_t i = 0; i < count; ++i, ++sy, band += pitch) {
            std::uint8_t* start;
            std::ptrdiff_t step;  // from one stored pixel of the row to the next
            switch (d.Orientation) {
            case 2: start = rows.Row(sy) + (w - 1) * p, step = -p; break;
            case 3: start = rows.Row(h - 1 - sy) + (w - 1) * p, step = -p; break;
            case 4: start = rows.Row(h - 1 - sy), step = p; break;
            default: std::memcpy(rows.Row(sy), band, w * p); continue;
            }
            const std::uint8_t* line = band;
            if (p == 1) {
                for (std::uint32_t x = 0; x < w; ++x, start += step) *start = line[x];
            } else {
                for (std::uint32_t x = 0; x < w; ++x, start += step, line += 3)
                    start[0] = line[0], start[1] = line[1], start[2] = line[2];
            }
        }
        return;
    }
    // Stored pixel (x, sy + i) goes to first + x * next + i * across.
    std::uint8_t* first;
    std::ptrdiff_t next, across;
    switch (d.Orientation) {
    case 5: first = rows.Row(0) + sy * p, next = -s, across = p; break;  // next stored pixel: a row lower down
    case 6: first = rows.Row(0) + (h - 1 - sy) * p, next = -s, across = -p; break;
    case 7: first = rows.Row(w - 1) + (h - 1 - sy) * p, next = s, across = -p; break;
    default: first = rows.Row(w - 1) + sy * p, next = s, across = p; break;  // 8
    }
    for (std::uint32_t x = 0; x < w; ++x, first += next) {
        std::uint8_t* out = first;
        const std::uint8_t* in = band + x * p;
        if (p == 1) {
            for (std::uint32_t i = 0; i < count; ++i, out += across, in += pitch) *out = *in;
        } else {
            for (std::uint32_t i = 0; i < count; ++i, out += across, in += pitch)
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
        }
    }
}

enum class Outcome { Done, Stopped, Failed };

// Decodes the rows. Holds no object with a destructor: a library error longjmps back here,
// after which d.RowsRead tells how far it got, d.Pending how many of those wait in the band.
Outcome ReadRows(Decoder& d, PictureSink& sink, const RowWriter& rows) {
    if (setjmp(d.Err.Jump)) return d.Stopped ? Outcome::Stopped : Outcome::Failed;
    d.Bands.emplace(sink, d.Cinfo.output_height);  // progress from the monitor from now on
    d.MultiScan = jpeg_has_multiple_scans(&d.Cinfo);
    jpeg_start_decompress(&d.Cinfo);
    d.Output = true;
    const std::uint32_t width = d.Cinfo.output_width, height = d.Cinfo.output_height;
    const bool direct = d.Orientation == 1 && d.Channels * 8 == d.Format.BitCount;
    const std::size_t pitch = std::size_t{width} * d.Channels;
    while (d.Cinfo.output_scanline < height) {
        const std::uint32_t y = d.Cinfo.output_scanline;
        std::uint8_t* line = direct ? rows.Row(y) : d.Band + d.Pending * pitch;
        if (jpeg_read_scanlines(&d.Cinfo, &line, 1) != 1) return Outcome::Failed;
        ++d.RowsRead;
        if (direct) continue;
        if (d.Channels == 4) CmykToBgr(line, width, d.Inverted);
        if (++d.Pending == BandRows || y + 1 == height) {
            Place(d, rows, y + 1 - d.Pending, d.Pending, d.Band, pitch);
            d.Pending = 0;
        }
    }
    return Outcome::Done;
}

}  // namespace

bool IsJpeg(const std::uint8_t* data, std::size_t size) {
    return data && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

Result ReadJpegFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    if (!IsJpeg(data, size)) return Result::UnknownFormat;
    Decoder d;
    const Result result = Header(d, data, size);
    if (result == Result::Ok) format = d.Format;
    return result;
}

Result DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    if (!IsJpeg(data, size)) return Result::UnknownFormat;
    Decoder d;
    if (const Result result = Header(d, data, size); result != Result::Ok) return result;
    d.Scans = CountScanMarkers(data, size);
    const std::size_t pitch = std::size_t{d.Cinfo.output_width} * d.Channels;
    d.Band = new (std::nothrow) std::uint8_t[pitch * BandRows];
    if (!d.Band) return Result::NoMemory;
    std::uint8_t* block = sink.Rows(d.Format);
    if (!block) return Result::NoMemory;
    const RowWriter rows(block, d.Format);

    const Outcome outcome = ReadRows(d, sink, rows);
    if (outcome == Outcome::Stopped) return Result::Aborted;
    const std::uint32_t height = d.Cinfo.output_height;
    const std::uint32_t whole = std::min(d.RowsRead, d.RowsWhole);
    if (whole < height) {
        // Broken or cut short after some rows: those rows, the rest white. Before any: an error.
        if (whole == 0) return outcome == Outcome::Failed ? Failure(d) : Result::BrokenData;
        if (d.Pending) Place(d, rows, d.RowsRead - d.Pending, d.Pending, d.Band, pitch);
        std::memset(d.Band, 0xFF, pitch * BandRows);
        for (std::uint32_t y = whole; y < height; y += BandRows)
            Place(d, rows, y, std::min(BandRows, height - y), d.Band, pitch);
    }
    d.Bands->End();
    return Result::Ok;
}

}  // namespace spi
