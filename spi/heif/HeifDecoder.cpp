/*
 * Recognises HEIF files by their brands and turns the primary picture into 24-bit rows through
 * libheif. Reading the format and decoding both go through Open and then FormatOf, so both refuse
 * the same files and agree on the size. Decoding then runs libheif with a Progress object as the
 * state of its callbacks and checks the layout of the result. After that it asks the sink for
 * rows, which several threads fill in bands. The libheif objects sit in unique_ptrs, so an early
 * return frees them.
 */
#include "heif/HeifDecoder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <libheif/heif.h>

#include "core/OverWhite.h"

namespace spi {

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

std::uint32_t Be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The subcode is looked at as well as the code, because an exceeded limit, such as the pixel limit
// set in Open, counts as too large rather than damaged. Other failures, unsupported features
// included, become BrokenData.
Result FromHeif(const heif_error& error) {
    if (error.code == heif_error_Ok) return Result::Ok;
    if (error.code == heif_error_Memory_allocation_error || error.subcode == heif_suberror_Security_limit_exceeded)
        return Result::NoMemory;
    return Result::BrokenData;
}

// The file opened with the limits of the program's pictures and its primary picture's handle.
Result Open(const std::uint8_t* data, std::size_t size, Context& context, Handle& handle) {
    if (!IsHeif(data, size)) return Result::UnknownFormat;
    context.reset(heif_context_alloc());
    if (!context) return Result::NoMemory;
    if (heif_security_limits* limits = heif_context_get_security_limits(context.get())) {
        heif_security_limits ours = *limits;
        // The output takes 3 bytes a pixel, hence the division. The limits must be in place before
        // the file is read below.
        ours.max_image_size_pixels = std::min<std::uint64_t>(ours.max_image_size_pixels, MaxPixelBytes / 3);
        if (FromHeif(heif_context_set_security_limits(context.get(), &ours)) != Result::Ok) return Result::NoMemory;
    }
    // hardware_concurrency may give 0 when the number is not known; the clamp makes that 1.
    heif_context_set_max_decoding_threads(
        context.get(), static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u)));
    // libheif goes on reading from data itself, so the buffer must stay valid and unchanged for as
    // long as the context lives. Both callers keep the context in a local and so let go of it
    // before they return.
    if (const Result result = FromHeif(heif_context_read_from_memory_without_copy(context.get(), data, size, nullptr));
        result != Result::Ok)
        return result;
    heif_image_handle* primary = nullptr;
    if (const Result result = FromHeif(heif_context_get_primary_image_handle(context.get(), &primary));
        result != Result::Ok)
        return result;
    handle.reset(primary);
    return Result::Ok;
}

// The size as shown, rotation included, checked against the limits.
Result FormatOf(const heif_image_handle& handle, PictureFormat& format) {
    const int width = heif_image_handle_get_width(&handle), height = heif_image_handle_get_height(&handle);
    // Tested while still signed: the casts below would turn a negative size into a huge one.
    if (width <= 0 || height <= 0) return Result::BrokenData;
    if (const Result result = CheckSize(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), 24);
        result != Result::Ok)
        return result;
    format = PictureFormat{};
    format.Width = static_cast<std::uint32_t>(width);
    format.Height = static_cast<std::uint32_t>(height);
    return Result::Ok;
}

// Progress from libheif, which may call from its own threads: only the decoding thread reports
// to the sink (the host's callback belongs to that thread); a stop it asks for is kept for
// libheif's cancel question, which any thread may ask.
struct Progress {
    PictureSink& Sink;
    std::uint32_t Rows;
    // Taken when the object is made, so it must be made on the thread that calls
    // heif_decode_image.
    std::thread::id Caller = std::this_thread::get_id();
    std::atomic<int> Total{0};
    std::atomic<bool> Stopped{false};
    // Below 0, so that a first report of 0 rows still reaches the sink.
    int Last = -1;

    void Report(int done) {
        if (std::this_thread::get_id() != Caller || Stopped) return;
        const int total = std::max(Total.load(), 1);
        // Scales libheif's steps to picture rows: step 3 of 8 with 3000 rows gives 9000 / 8 =
        // 1125. The product is taken in 64 bits, and the clamp keeps the result within 0 to Rows.
        const auto rows = static_cast<int>(std::uint64_t{Rows} * static_cast<std::uint64_t>(std::clamp(done, 0, total)) / total);
        if (rows <= Last) return;  // the same rows again, or a step of another kind starting over
        Last = rows;
        if (!Sink.Progress(rows, static_cast<int>(Rows))) Stopped = true;
    }
    static void Start(heif_progress_step, int total, void* self) { static_cast<Progress*>(self)->Total = total; }
    static void Step(heif_progress_step, int done, void* self) { static_cast<Progress*>(self)->Report(done); }
    static void End(heif_progress_step, void*) {}
    static int Cancel(void* self) { return static_cast<Progress*>(self)->Stopped ? 1 : 0; }
};

// Copies interleaved R, G, B(, A) rows [from, to) into the DIB's B, G, R rows, alpha over white.
void CopyRows(const std::uint8_t* pixels, std::size_t stride, bool alpha, bool premultiplied, std::uint8_t* rows,
              const PictureFormat& format, std::uint32_t from, std::uint32_t to) {
    const RowWriter writer(rows, format);
    const core::OverWhiteTable& white = core::OverWhiteTable::Get();
    // Touches no row outside [from, to), which lets DecodeHeif run several bands at once on the
    // same buffers.
    for (std::uint32_t y = from; y < to; ++y) {
        const std::uint8_t* in = pixels + y * stride;
        std::uint8_t* out = writer.Row(y);
        if (!alpha) {
            for (std::uint32_t x = 0; x < format.Width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
        } else if (premultiplied) {
            for (std::uint32_t x = 0; x < format.Width; ++x, in += 4, out += 3) {
                out[0] = core::PremultipliedOverWhite(in[2], in[3]);
                out[1] = core::PremultipliedOverWhite(in[1], in[3]);
                out[2] = core::PremultipliedOverWhite(in[0], in[3]);
            }
        } else {
            for (std::uint32_t x = 0; x < format.Width; ++x, in += 4, out += 3) {
                // Alpha picks a line of the table once per pixel, and each colour value is then a
                // single lookup in it.
                const std::uint8_t* over = white.At[in[3]];
                out[0] = over[in[2]], out[1] = over[in[1]], out[2] = over[in[0]];
            }
        }
    }
}

}  // namespace

bool IsHeif(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 16 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    const std::uint32_t boxSize = Be32(data);
    // The box must hold at least the major brand and minor version and lie wholly within the data,
    // which keeps the brand reads below in bounds. This also turns away the special box sizes 0
    // (up to the file's end) and 1 (a 64-bit size follows).
    if (boxSize < 16 || boxSize > size) return false;
    bool hevc = false, general = false, av1 = false;
    // The major brand at 8, the minor version at 12, the compatible brands from 16.
    for (std::uint32_t at = 8; at + 4 <= boxSize; at += at == 8 ? 8 : 4) {
        // In a box of 24 bytes the brands compared are those at 8, 16 and 20; the step of 8 after
        // the first skips the minor version.
        const auto brand = [&](const char* name) { return std::memcmp(data + at, name, 4) == 0; };
        hevc = hevc || brand("heic") || brand("heix") || brand("heim") || brand("heis") || brand("hevc") ||
               brand("hevx");
        general = general || brand("mif1") || brand("msf1");
        av1 = av1 || brand("avif") || brand("avis");
    }
    // An HEVC brand decides alone, even beside an AVIF one. So mif1 with heic is accepted, mif1 by
    // itself too, but mif1 with avif is not.
    return hevc || (general && !av1);
}

Result ReadHeifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    Context context;
    Handle handle;
    if (const Result result = Open(data, size, context, handle); result != Result::Ok) return result;
    return FormatOf(*handle, format);
}

Result DecodeHeif(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    Context context;
    Handle handle;
    if (const Result result = Open(data, size, context, handle); result != Result::Ok) return result;
    PictureFormat format;
    if (const Result result = FormatOf(*handle, format); result != Result::Ok) return result;
    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle.get()) != 0;

    // libheif gets a pointer to this object, so it has to outlive the decode.
    Progress progress{sink, format.Height};
    // Total is still 0 here and counts as 1, so this reports 0 rows and lets the sink stop before
    // the costly part starts.
    progress.Report(0);
    if (progress.Stopped) return Result::Aborted;
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options) return Result::NoMemory;
    options->convert_hdr_to_8bit = 1;
    options->start_progress = &Progress::Start;
    options->on_progress = &Progress::Step;
    options->end_progress = &Progress::End;
    options->cancel_decoding = &Progress::Cancel;
    options->progress_user_data = &progress;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                                               alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                               options.get());
    // Takes ownership before the checks, so that the returns below free the image.
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    // Comes before the error check because a cancelled decode ends in a libheif error, which would
    // otherwise be passed on as BrokenData.
    if (progress.Stopped) return Result::Aborted;
    if (const Result result = FromHeif(error); result != Result::Ok) return result;
    if (!image) return Result::BrokenData;

    // The decoded picture must be the one the headers announced, in the layout asked for.
    size_t stride = 0;
    const std::uint8_t* pixels = heif_image_get_plane_readonly2(image.get(), heif_channel_interleaved, &stride);
    // CopyRows relies on these checks: it reads Width pixels of 3 or 4 bytes from each of Height
    // rows, and a smaller plane would be read past its end.
    if (!pixels || heif_image_get_width(image.get(), heif_channel_interleaved) != static_cast<int>(format.Width) ||
        heif_image_get_height(image.get(), heif_channel_interleaved) != static_cast<int>(format.Height) ||
        heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8 ||
        stride < std::size_t{format.Width} * (alpha ? 4 : 3))
        return Result::BrokenData;
    std::uint8_t* rows = sink.Rows(format);
    if (!rows) return Result::NoMemory;
    // The copy is a tenth of the decode on one core: the machine's cores share it.
    const std::uint32_t parts = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    // Rounded up so that the bands cover the whole height. With 1001 rows and 8 parts a band is
    // 126 rows: this thread takes the first, seven helpers the others, the last one just 119. As
    // the height is at least 1, so is the band, and the loop below moves on.
    const std::uint32_t band = (format.Height + parts - 1) / parts;
    std::vector<std::thread> helpers;
    for (std::uint32_t from = band; from < format.Height; from += band) {
        const std::uint32_t to = std::min(format.Height, from + band);
        try {
            // std::thread copies its arguments unless told otherwise; cref passes the local format
            // by reference, which holds because the helpers are joined before it goes.
            helpers.emplace_back(CopyRows, pixels, stride, alpha, premultiplied, rows, std::cref(format), from, to);
        } catch (...) {  // no thread to be had: this one copies those rows too
            CopyRows(pixels, stride, alpha, premultiplied, rows, format, from, to);
        }
    }
    CopyRows(pixels, stride, alpha, premultiplied, rows, format, 0, std::min(format.Height, band));
    // The helpers read the image and format, both locals here, and write the sink's rows, so none
    // may outlive this call. Destroying a thread that was not joined would also end the program.
    for (std::thread& helper : helpers) helper.join();
    // libheif's steps need not have reached the full height; if they did, it is not reported
    // again. The answer is ignored, since the picture is already complete.
    if (progress.Last < static_cast<int>(format.Height))
        sink.Progress(static_cast<int>(format.Height), static_cast<int>(format.Height));
    return Result::Ok;
}

}  // namespace spi
