#include "gif/GifDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <gif_lib.h>

#include "core/BandProgress.h"
#include "gif/GifDataBlocks.h"
#include "gif/GifLzw.h"

namespace spi {

namespace {

// The whole file is in memory. A frame's chain of data blocks cut short by the end of the file
// reads as if it ended properly there: the last block's length says what is left of it, and a
// terminator follows. The decoder then keeps every row the data holds.
struct Source {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0, Position = 0;
    std::size_t ShortBlock = SIZE_MAX;  // where the length byte of a block cut short is
    std::uint8_t ShortLength = 0;       // what it reads as
    bool Terminator = false;            // a zero byte read after the data
};

int Read(GifFileType* gif, GifByteType* out, int length) {
    Source& s = *static_cast<Source*>(gif->UserData);
    if (length <= 0) return 0;
    const std::size_t end = s.Size + (s.Terminator ? 1 : 0);
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(length), end - s.Position);
    const std::size_t real = std::min(count, s.Size - s.Position);
    if (real) std::memcpy(out, s.Data + s.Position, real);
    if (count > real) out[real] = 0;
    if (s.ShortBlock >= s.Position && s.ShortBlock - s.Position < count) out[s.ShortBlock - s.Position] = s.ShortLength;
    s.Position += count;
    return static_cast<int>(count);
}

// Follows the data blocks from the current position: where the file ends inside them, marks the
// source so they read as a whole chain.
void MendCutShortData(Source& s) {
    std::size_t at = s.Position;
    while (at < s.Size) {
        const std::size_t length = s.Data[at];
        if (length == 0) return;  // the terminator: all there
        if (length > s.Size - at - 1) {
            s.ShortBlock = at;
            s.ShortLength = static_cast<std::uint8_t>(s.Size - at - 1);
            s.Terminator = s.ShortLength != 0;
            return;
        }
        at += 1 + length;
    }
    s.Terminator = true;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

Result Failure(const GifFileType* gif) {
    return gif->Error == D_GIF_ERR_NOT_ENOUGH_MEM ? Result::NoMemory : Result::BrokenData;
}

constexpr PaletteEntry White{255, 255, 255, 0};
constexpr PaletteEntry Black{};

// How the first frame lands on the screen and which bytes show it.
struct Layout {
    PictureFormat Format;
    std::uint32_t Left = 0, Top = 0, Width = 0, Height = 0;  // the frame, as the file gives it
    bool Interlaced = false;
    std::uint32_t VisibleWidth = 0, VisibleHeight = 0;  // of it on the screen, both 0 when none is
    PaletteEntry Colours[256];     // what each pixel value shows
    PaletteEntry Background;       // what the screen shows where the frame is not
    std::uint8_t Index[256] = {};  // 8-bit output: the palette index of each pixel value
    std::uint8_t BackgroundIndex = 0;
};

unsigned Distance(const PaletteEntry& a, const PaletteEntry& b) {
    const auto d = [](int x, int y) { return static_cast<unsigned>((x - y) * (x - y)); };
    return d(a.Red, b.Red) + d(a.Green, b.Green) + d(a.Blue, b.Blue);
}

// Chooses the output once the frame's descriptor is read. The palette is the frame's map (the
// transparent entry white, entries past the map black, no map at all a ramp of greys); the screen
// around the frame takes an entry of that colour, or a free one set to it. A free entry is past
// the map, where stray pixel values land: those values are redirected to another such entry,
// black as before. With no entry to spare, a frame that leaves screen bare gives 24-bit output.
void ChooseOutput(const GifFileType& gif, int transparent, Layout& l) {
    const ColorMapObject* map = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
    int count = 256;
    if (map) {
        count = std::clamp(map->ColorCount, 0, 256);
        for (int i = 0; i < count; ++i)
            l.Colours[i] = PaletteEntry{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
    } else {
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<std::uint8_t>(i);
            l.Colours[i] = PaletteEntry{v, v, v, 0};
        }
    }
    if (transparent >= 0 && transparent < 256) l.Colours[transparent] = White;

    // The background index is meaningless without a global map: bare screen is then as clear as
    // a transparent pixel.
    l.Background = White;
    if (const ColorMapObject* global = gif.SColorMap) {
        const int i = gif.SBackGroundColor;
        l.Background = i >= 0 && i < global->ColorCount
                           ? PaletteEntry{global->Colors[i].Blue, global->Colors[i].Green, global->Colors[i].Red, 0}
                           : Black;
    }

    for (int i = 0; i < 256; ++i) l.Index[i] = static_cast<std::uint8_t>(i);
    int background = -1;
    if (gif.SBackGroundColor >= 0 && gif.SBackGroundColor < 256 && l.Colours[gif.SBackGroundColor] == l.Background)
        background = gif.SBackGroundColor;
    for (int i = 0; i < 256 && background < 0; ++i)
        if (l.Colours[i] == l.Background) background = i;
    if (background < 0) {
        int free = -1, black = -1;
        for (int i = 255; i >= count && free < 0; --i)
            if (i != transparent) free = i;
        for (int i = count; i < 256 && black < 0; ++i)
            if (i != transparent && i != free) black = i;
        if (free >= 0 && black >= 0) {
            l.Colours[free] = l.Background;
            l.Index[free] = static_cast<std::uint8_t>(black);
            background = free;
        }
    }

    const bool coversScreen = l.VisibleWidth == l.Format.Width && l.VisibleHeight == l.Format.Height;
    PictureFormat& f = l.Format;
    if (background < 0 && !coversScreen) {
        f.BitCount = 24;
        f.Colours = 0;
        return;
    }
    if (background < 0) {
        // Screen shows only where damaged data stops short: the nearest colour will do there.
        background = 0;
        for (int i = 1; i < 256; ++i)
            if (Distance(l.Colours[i], l.Background) < Distance(l.Colours[background], l.Background)) background = i;
    }
    l.BackgroundIndex = static_cast<std::uint8_t>(background);
    f.BitCount = 8;
    f.Colours = 256;
    std::copy(std::begin(l.Colours), std::end(l.Colours), f.Palette);
}

// Opens the file and reads up to the first frame's descriptor (its colour map and the code size
// that starts its data): the extensions before it are read for the transparent index and
// otherwise skipped, nothing after it is looked at.
Result Prepare(Source& source, GifHandle& handle, Layout& l) {
    int error = 0;
    GifFileType* gif = DGifOpen(&source, Read, &error);
    if (!gif) return error == D_GIF_ERR_NOT_ENOUGH_MEM ? Result::NoMemory : Result::BrokenData;
    handle.reset(gif);
    // Before anything the screen's size decides is allocated.
    if (const Result size = CheckSize(static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight), 8);
        size != Result::Ok)
        return size;

    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return Failure(gif);
        if (type == IMAGE_DESC_RECORD_TYPE) break;
        if (type != EXTENSION_RECORD_TYPE) return Result::BrokenData;  // the end, and no frame
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return Failure(gif);
        // The last graphic control extension before the frame is the frame's.
        if (code == GRAPHICS_EXT_FUNC_CODE && block) {
            GraphicsControlBlock control{};
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return Failure(gif);
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) return Failure(gif);

    PictureFormat& f = l.Format;
    f.Width = static_cast<std::uint32_t>(gif->SWidth);
    f.Height = static_cast<std::uint32_t>(gif->SHeight);
    const GifImageDesc& frame = gif->Image;
    l.Left = static_cast<std::uint32_t>(frame.Left), l.Top = static_cast<std::uint32_t>(frame.Top);
    l.Width = static_cast<std::uint32_t>(frame.Width), l.Height = static_cast<std::uint32_t>(frame.Height);
    l.Interlaced = frame.Interlace;
    if (l.Left < f.Width && l.Top < f.Height && l.Width && l.Height) {
        l.VisibleWidth = std::min(l.Width, f.Width - l.Left);
        l.VisibleHeight = std::min(l.Height, f.Height - l.Top);
    }
    ChooseOutput(*gif, transparent, l);
    return CheckSize(f.Width, f.Height, f.BitCount);
}

struct Pass {
    std::uint32_t First, Step;
};
constexpr Pass Interlaced[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr Pass Progressive[] = {{0, 1}};

// Rows are read in the file's order: the calls to reach the last row that shows, counted over
// the passes of an interlaced frame.
std::uint64_t RowsToRead(const Layout& l) {
    std::uint64_t before = 0, needed = 0;
    const auto passes = l.Interlaced ? std::begin(Interlaced) : std::begin(Progressive);
    const auto end = l.Interlaced ? std::end(Interlaced) : std::end(Progressive);
    for (auto p = passes; p != end; ++p) {
        const auto rows = [&](std::uint32_t height) {
            return p->First < height ? (std::uint64_t{height} - p->First + p->Step - 1) / p->Step : 0;
        };
        if (const std::uint64_t shown = rows(l.VisibleHeight)) needed = before + shown;
        before += rows(l.Height);
    }
    return needed;
}

// Every row read costs the frame's whole width, shown or not. A frame far larger than its
// screen is read only as far as a few times the screen's pixels (and a little more, for small
// screens) pay for; the rows past that stay bare screen, as if the data had ended.
std::uint64_t RowBudget(const Layout& l) {
    const std::uint64_t pixels = 4ull * l.Format.Width * l.Format.Height + (1u << 20);
    return pixels / l.Width;
}

void FillBackground(const Layout& l, const RowWriter& rows) {
    const PictureFormat& f = l.Format;
    if (f.BitCount == 8) {
        rows.Fill(0, l.BackgroundIndex);
        return;
    }
    std::uint8_t* first = rows.Row(0);
    for (std::uint32_t x = 0; x < f.Width; ++x)
        first[3 * x] = l.Background.Blue, first[3 * x + 1] = l.Background.Green, first[3 * x + 2] = l.Background.Red;
    for (std::uint32_t y = 1; y < f.Height; ++y) std::memcpy(rows.Row(y), first, std::size_t{f.Width} * 3);
}

void PlaceRow(const Layout& l, const RowWriter& rows, std::uint32_t y, const std::uint8_t* line) {
    if (l.Format.BitCount == 8) {
        std::uint8_t* out = rows.Row(l.Top + y) + l.Left;
        for (std::uint32_t x = 0; x < l.VisibleWidth; ++x) out[x] = l.Index[line[x]];
        return;
    }
    std::uint8_t* out = rows.Row(l.Top + y) + std::size_t{l.Left} * 3;
    for (std::uint32_t x = 0; x < l.VisibleWidth; ++x, out += 3) {
        const PaletteEntry& c = l.Colours[line[x]];
        out[0] = c.Blue, out[1] = c.Green, out[2] = c.Red;
    }
}

// Progress goes to the sink in rows of the screen at the start of each band.
class Progress {
public:
    Progress(PictureSink& sink, std::uint32_t height, std::uint64_t calls) : bands_(sink, height), height_(height), calls_(calls) {}
    // Before the row call numbered done; false when the sink asks to stop.
    bool Before(std::uint64_t done) { return bands_.UpTo(calls_ ? height_ * done / calls_ : 0); }
    void End() { bands_.End(); }

private:
    core::BandProgress bands_;
    std::uint64_t height_, calls_;
};

}  // namespace

bool IsGif(const std::uint8_t* data, std::size_t size) {
    return data && size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

Result ReadGifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    if (!IsGif(data, size)) return Result::UnknownFormat;
    Source source{data, size};
    GifHandle gif;
    Layout l;
    const Result result = Prepare(source, gif, l);
    if (result == Result::Ok) format = l.Format;
    return result;
}

Result DecodeGif(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    if (!IsGif(data, size)) return Result::UnknownFormat;
    Source source{data, size};
    GifHandle gif;
    Layout l;
    if (const Result result = Prepare(source, gif, l); result != Result::Ok) return result;
    const std::uint64_t calls = l.VisibleWidth ? std::min(RowsToRead(l), RowBudget(l)) : 0;
    std::unique_ptr<std::uint8_t[]> line;
    if (calls) {
        line.reset(new (std::nothrow) std::uint8_t[l.Width]);  // at most 65,535 bytes
        if (!line) return Result::NoMemory;
    }
    std::uint8_t* block = sink.Rows(l.Format);
    if (!block) return Result::NoMemory;
    const RowWriter rows(block, l.Format);
    FillBackground(l, rows);

    MendCutShortData(source);
    Progress progress(sink, l.Format.Height, calls);
    if (!progress.Before(0)) return Result::Aborted;
    // giflib reads the records; the pixels come from our own LZW decoder, which walks each code's
    // string once where giflib walks it twice.
    GifDataBlocks blocks{gif.get()};
    int codeSize = 0;
    if (calls && DGifGetCode(gif.get(), &codeSize, &blocks.First) == GIF_ERROR) return Failure(gif.get());
    blocks.Ended = !blocks.First;  // a frame of no data at all
    std::unique_ptr<GifLzw> lzw;
    if (calls) {
        lzw.reset(new (std::nothrow) GifLzw(codeSize, GifDataBlocks::Next, &blocks));
        if (!lzw) return Result::NoMemory;
        if (!lzw->Valid()) return Result::BrokenData;
    }
    std::uint64_t call = 0, read = 0;
    bool failed = false;
    const auto passes = l.Interlaced ? std::begin(Interlaced) : std::begin(Progressive);
    const auto end = l.Interlaced ? std::end(Interlaced) : std::end(Progressive);
    for (auto p = passes; p != end && call < calls && !failed; ++p)
        for (std::uint32_t y = p->First; y < l.Height && call < calls; y += p->Step, ++call) {
            if (!progress.Before(call)) return Result::Aborted;
            // A row the data fails in is left bare: how much of it was decoded is unknown.
            if (!lzw->Row(line.get(), l.Width)) {
                failed = true;
                break;
            }
            ++read;
            if (y < l.VisibleHeight) PlaceRow(l, rows, y, line.get());
        }
    // Damaged or cut short before the first row: an error. After it: the rows read.
    if (calls && read == 0) return Result::BrokenData;
    progress.End();
    return Result::Ok;
}

}  // namespace spi
