#include "png/PngDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

#include <png.h>

#include "core/BandProgress.h"
#include "core/OverWhite.h"

namespace spi {

namespace {

constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// libpng is C: its errors longjmp back to the function that set the jump point, which holds
// only plain data. Everything that must survive the jump lives in a Reader made by the caller.
struct Reader {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0, Position = 0;
    png_structp Png = nullptr;
    png_infop Info = nullptr;

    PictureFormat Format;
    int Channels = 0;  // decoded bytes per pixel for 24-bit output: 3, or 4 with alpha
    int Passes = 1;

    // While decoding:
    PictureSink* Sink = nullptr;
    RowWriter Rows{nullptr, PictureFormat{}};
    bool HasRows = false;           // the sink gave the rows
    std::uint8_t* Alpha = nullptr;  // B, G, R, A rows of an interlaced picture before compositing
    Result Refusal = Result::Ok;    // why we stopped the library ourselves
    int Calls = 0;                  // row calls over all passes
    std::optional<core::BandProgress> Bands;  // of the row calls, once the rows are given
    int Delivered = 0;              // of them, those that brought pixels
    std::uint32_t RowsDone = 0;     // rows of a picture without passes, from the top

    Reader() = default;
    ~Reader() {
        delete[] Alpha;
        if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// The whole file is in memory: running out of it means it was cut short.
void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > r->Size - r->Position) png_error(png, "unexpected end of data");
    std::memcpy(out, r->Data + r->Position, length);
    r->Position += length;
}

std::uint16_t Dpi(png_uint_32 perMetre) {
    const double dpi = perMetre * 0.0254 + 0.5;
    return dpi >= 65535.0 ? 65535 : static_cast<std::uint16_t>(dpi);
}

// Chunks that change nothing Trapella shows: ignored without being read into memory.
constexpr png_byte IgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0sCAL\0sBIT\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";

bool Create(Reader& r, const std::uint8_t* data, std::size_t size) {
    r.Data = data;
    r.Size = size;
    r.Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
    if (!r.Png) return false;
    r.Info = png_create_info_struct(r.Png);
    return r.Info != nullptr;
}

// Sets the transformations that give the DIB's pixels once the header chunks are read, and fills
// r.Format. Holds no object with a destructor: a library error longjmps out of it.
void ChooseOutput(Reader& r) {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0, interlace = 0;
    png_get_IHDR(r.Png, r.Info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    PictureFormat& f = r.Format;
    f.Width = width;
    f.Height = height;
    png_uint_32 xRes = 0, yRes = 0;
    int unit = 0;
    if (png_get_pHYs(r.Png, r.Info, &xRes, &yRes, &unit) && unit == PNG_RESOLUTION_METER) {
        f.XDpi = Dpi(xRes);
        f.YDpi = Dpi(yRes);
    }

    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // 1 and 4-bit indices are packed as in a DIB; 2-bit ones become one byte each.
        f.BitCount = static_cast<std::uint16_t>(depth == 2 ? 8 : depth);
        if (depth == 2) png_set_packing(r.Png);
        f.Colours = static_cast<std::uint16_t>(1u << f.BitCount);
        png_colorp palette = nullptr;
        int count = 0;
        if (!png_get_PLTE(r.Png, r.Info, &palette, &count)) png_error(r.Png, "no palette");
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        png_color_16p unused = nullptr;
        png_get_tRNS(r.Png, r.Info, &alpha, &alphaCount, &unused);
        // Entries the file lacks stay black; a saved cut-out has no alpha, so translucent
        // entries are composited over white here, once.
        for (int i = 0; i < count && i < f.Colours; ++i) {
            const unsigned a = alpha && i < alphaCount ? alpha[i] : 255u;
            f.Palette[i] = PaletteEntry{core::OverWhite(palette[i].blue, a), core::OverWhite(palette[i].green, a),
                                        core::OverWhite(palette[i].red, a), 0};
        }
    } else {
        f.BitCount = 24;
        if (depth == 16) png_set_scale_16(r.Png);
        if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(r.Png);
        const bool trns = png_get_valid(r.Png, r.Info, PNG_INFO_tRNS) != 0;
        if (trns) png_set_tRNS_to_alpha(r.Png);
        if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(r.Png);
        png_set_bgr(r.Png);
        r.Channels = trns || (colourType & PNG_COLOR_MASK_ALPHA) ? 4 : 3;
    }
    r.Passes = png_set_interlace_handling(r.Png);
}

// The rows the library gives must be exactly what the format says, or we would write past them.
bool RowSizeMatches(const Reader& r) {
    const std::uint64_t expected = r.Format.BitCount == 24 ? std::uint64_t{r.Format.Width} * r.Channels
                                                           : (std::uint64_t{r.Format.Width} * r.Format.BitCount + 7) / 8;
    return png_get_rowbytes(r.Png, r.Info) == expected;
}

void IgnoreChunks(png_structp png) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, IgnoredChunks, static_cast<int>(sizeof IgnoredChunks / 5));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
}

// The header alone, read straight from the data.
Result Header(Reader& r) {
    if (setjmp(png_jmpbuf(r.Png))) return Result::BrokenData;
    png_set_read_fn(r.Png, &r, ReadData);
    IgnoreChunks(r.Png);
    png_read_info(r.Png, r.Info);
    ChooseOutput(r);
    png_read_update_info(r.Png, r.Info);
    if (!RowSizeMatches(r)) return Result::BrokenData;
    return CheckSize(r.Format.Width, r.Format.Height, r.Format.BitCount);
}

std::uint8_t* NewBytes(std::uint64_t count) noexcept {
    if (count > MaxPixelBytes) return nullptr;
    return new (std::nothrow) std::uint8_t[static_cast<std::size_t>(count)];
}

// Turns the alpha rows into the DIB's rows.
void CompositeAll(const Reader& r) {
    const std::uint64_t alphaStride = std::uint64_t{r.Format.Width} * 4;
    for (std::uint32_t y = 0; y < r.Format.Height; ++y) core::CompositeRowOverWhite(r.Alpha + y * alphaStride, r.Rows.Row(y), r.Format.Width);
}

[[noreturn]] void Stop(png_structp png, Reader& r, Result why) {
    r.Refusal = why;
    png_error(png, "stopped");
}

// The whole picture goes through libpng's progressive reader, which hands over each row as soon
// as its data is there: a file cut short just ends, its rows delivered. Interlaced pictures come
// in blocks: each pass's pixels repeated right and down until a later pass fills them in.

// Once the header chunks are read: chooses the output and asks the sink for the rows.
void OnInfo(png_structp png, png_infop) {
    Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
    ChooseOutput(r);
    png_read_update_info(png, r.Info);
    if (!RowSizeMatches(r)) png_error(png, "unexpected row size");
    const PictureFormat& f = r.Format;
    if (const Result size = CheckSize(f.Width, f.Height, f.BitCount); size != Result::Ok) Stop(png, r, size);
    const bool interlaced = r.Passes > 1;
    if (r.Channels == 4 && interlaced) {
        const std::uint64_t bytes = std::uint64_t{f.Width} * 4 * f.Height;
        r.Alpha = NewBytes(bytes);
        if (!r.Alpha) Stop(png, r, Result::NoMemory);
        std::memset(r.Alpha, 0xFF, bytes);  // pixels no pass reaches stay white
    }
    std::uint8_t* block = r.Sink->Rows(f);
    if (!block) Stop(png, r, Result::NoMemory);
    r.Rows = RowWriter(block, f);
    r.HasRows = true;
    r.Bands.emplace(*r.Sink, f.Height * static_cast<std::uint32_t>(r.Passes));
    if (interlaced && !r.Alpha) r.Rows.Fill(0, f.BitCount == 24 ? 0xFF : 0);
}

// Each row of each pass; row is null when the pass has nothing for it.
void OnRow(png_structp png, png_bytep row, png_uint_32 y, int) {
    Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
    const PictureFormat& f = r.Format;
    if (!r.Bands->UpTo(static_cast<std::uint64_t>(r.Calls))) Stop(png, r, Result::Aborted);
    ++r.Calls;
    if (!row || y >= f.Height) return;
    ++r.Delivered;
    if (r.Passes > 1) {
        png_progressive_combine_row(png, r.Alpha ? r.Alpha + std::uint64_t{y} * f.Width * 4 : r.Rows.Row(y), row);
        return;
    }
    if (r.Channels == 4)
        core::CompositeRowOverWhite(row, r.Rows.Row(y), f.Width);
    else
        std::memcpy(r.Rows.Row(y), row, png_get_rowbytes(png, r.Info));
    r.RowsDone = y + 1;
}

// Feeds the data to the library. Holds no object with a destructor: a library error, or a stop
// of ours, longjmps back here.
void Feed(Reader& r) {
    if (setjmp(png_jmpbuf(r.Png))) return;
    png_set_progressive_read_fn(r.Png, &r, OnInfo, OnRow, nullptr);
    IgnoreChunks(r.Png);
    png_process_data(r.Png, r.Info, const_cast<png_bytep>(r.Data), r.Size);
}

}  // namespace

bool IsPng(const std::uint8_t* data, std::size_t size) {
    return data && size >= sizeof Signature && std::memcmp(data, Signature, sizeof Signature) == 0;
}

Result ReadPngFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    if (!IsPng(data, size)) return Result::UnknownFormat;
    Reader r;
    if (!Create(r, data, size)) return Result::NoMemory;
    const Result result = Header(r);
    if (result == Result::Ok) format = r.Format;
    return result;
}

Result DecodePng(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    if (!IsPng(data, size)) return Result::UnknownFormat;
    Reader r;
    if (!Create(r, data, size)) return Result::NoMemory;
    r.Sink = &sink;
    Feed(r);
    if (r.Refusal != Result::Ok) return r.Refusal;
    // Damaged or cut short before any row: an error. After some: those rows, the rest blank.
    if (!r.HasRows || r.Delivered == 0) return Result::BrokenData;
    const PictureFormat& f = r.Format;
    if (r.Passes == 1 && r.RowsDone < f.Height) r.Rows.Fill(r.RowsDone, f.BitCount == 24 ? 0xFF : 0);
    if (r.Alpha) CompositeAll(r);
    r.Bands->End();
    return Result::Ok;
}

}  // namespace spi
