#include "avif/AvifDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <avif/avif.h>

#include "core/BandProgress.h"
#include "core/OverWhite.h"
#include "common/Placement.h"

namespace spi {

namespace {

// Rows converted to B, G, R(, A) at a time: the whole picture is never held twice.
constexpr std::uint32_t ConvertRows = BandRows;
// Rows converted beyond a band on each side, so that the chroma of its edge rows is upsampled
// from the same neighbours as in a conversion of the whole picture. Even: views start on a
// chroma row.
constexpr std::uint32_t EdgeRows = 2;
// Pixels below which one thread decodes sooner than several start.
constexpr std::uint64_t SmallPicture = 256 * 256;

struct DecoderDeleter {
    void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};
using Decoder = std::unique_ptr<avifDecoder, DecoderDeleter>;

// The first frame's place in the stored picture and how it is shown.
struct Shown {
    avifCropRect Crop{};
    Orientation Turn;
};

Shown ShownOf(const avifImage& image, avifDiagnostics& diag) {
    Shown shown;
    shown.Crop = avifCropRect{0, 0, image.width, image.height};
    avifCropRect crop;
    // A clean aperture that breaks the format's rules is ignored, as viewers ignore it.
    if ((image.transformFlags & AVIF_TRANSFORM_CLAP) &&
        avifCropRectFromCleanApertureBox(&crop, &image.clap, image.width, image.height, &diag))
        shown.Crop = crop;
    if (image.transformFlags & AVIF_TRANSFORM_IROT) shown.Turn.QuarterTurns = image.irot.angle % 4;
    if (image.transformFlags & AVIF_TRANSFORM_IMIR) {
        shown.Turn.MirrorTopBottom = image.imir.axis == 0;
        shown.Turn.MirrorLeftRight = image.imir.axis == 1;
    }
    return shown;
}

Result FromAvif(avifResult result) {
    switch (result) {
    case AVIF_RESULT_OK: return Result::Ok;
    case AVIF_RESULT_OUT_OF_MEMORY: return Result::NoMemory;
    default: return Result::BrokenData;
    }
}

// A decoder over the data with the limits of the program's pictures, its headers parsed.
Result Parse(const std::uint8_t* data, std::size_t size, Decoder& decoder) {
    if (!IsAvif(data, size)) return Result::UnknownFormat;
    decoder.reset(avifDecoderCreate());
    if (!decoder) return Result::NoMemory;
    avifDecoder& d = *decoder;
    // Stored pictures held to the size our rows may have (a 24-bit row each), within the
    // library's own limits.
    d.imageSizeLimit = static_cast<std::uint32_t>(std::min<std::uint64_t>(AVIF_DEFAULT_IMAGE_SIZE_LIMIT, MaxPixelBytes / 3));
    d.imageDimensionLimit = std::min<std::uint32_t>(AVIF_DEFAULT_IMAGE_DIMENSION_LIMIT, MaxSide);
    // Files that browsers show but that bend a rule of the format are shown too.
    d.strictFlags = AVIF_STRICT_DISABLED;
    d.ignoreExif = AVIF_TRUE;
    d.ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOMemory(&d, data, size) != AVIF_RESULT_OK) return Result::NoMemory;
    return FromAvif(avifDecoderParse(&d));
}

Result CheckShown(const Shown& shown, PictureFormat& format) {
    const bool swap = shown.Turn.SwapsSides();
    const std::uint32_t width = swap ? shown.Crop.height : shown.Crop.width;
    const std::uint32_t height = swap ? shown.Crop.width : shown.Crop.height;
    if (const Result result = CheckSize(width, height, 24); result != Result::Ok) return result;
    format = PictureFormat{};
    format.Width = width;
    format.Height = height;
    return Result::Ok;
}

// Writes stored rows [from, to) of the crop, converted to B, G, R(, A) in band, to their place.
void PlaceRows(const avifRGBImage& band, std::uint32_t bandTop, const Shown& shown, const Placement& place,
               std::uint8_t* rows, std::uint32_t from, std::uint32_t to) {
    const unsigned channels = avifRGBFormatChannelCount(band.format);
    const bool alpha = channels == 4;
    const core::OverWhiteTable& white = core::OverWhiteTable::Get();
    const std::ptrdiff_t step = place.Step();
    for (std::uint32_t y = from; y < to; ++y) {
        const std::uint8_t* in =
            band.pixels + std::size_t{y + shown.Crop.y - bandTop} * band.rowBytes + std::size_t{shown.Crop.x} * channels;
        std::uint8_t* out = rows + place.At(0, y);
        if (!alpha && step == 3) {
            std::memcpy(out, in, std::size_t{shown.Crop.width} * 3);
            continue;
        }
        for (std::uint32_t x = 0; x < shown.Crop.width; ++x, in += channels, out += step) {
            if (alpha) {
                const std::uint8_t* over = white.At[in[3]];
                out[0] = over[in[0]], out[1] = over[in[1]], out[2] = over[in[2]];
            } else {
                out[0] = in[0], out[1] = in[1], out[2] = in[2];
            }
        }
    }
}

class RgbBand {
public:
    RgbBand() { std::memset(&rgb_, 0, sizeof rgb_); }
    ~RgbBand() { avifRGBImageFreePixels(&rgb_); }
    RgbBand(const RgbBand&) = delete;
    RgbBand& operator=(const RgbBand&) = delete;
    avifRGBImage& Get() { return rgb_; }

private:
    avifRGBImage rgb_;
};

struct ImageDeleter {
    void operator()(avifImage* image) const { avifImageDestroy(image); }
};

}  // namespace

bool IsAvif(const std::uint8_t* data, std::size_t size) {
    if (!data || size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
    const avifROData header{data, size};
    return avifPeekCompatibleFileType(&header) == AVIF_TRUE;
}

Result ReadAvifFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    Decoder decoder;
    if (const Result result = Parse(data, size, decoder); result != Result::Ok) return result;
    return CheckShown(ShownOf(*decoder->image, decoder->diag), format);
}

Result DecodeAvif(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    Decoder decoder;
    if (const Result result = Parse(data, size, decoder); result != Result::Ok) return result;
    PictureFormat format;
    if (const Result result = CheckShown(ShownOf(*decoder->image, decoder->diag), format); result != Result::Ok)
        return result;
    core::BandProgress progress(sink, ShownOf(*decoder->image, decoder->diag).Crop.height);
    if (!progress.UpTo(0)) return Result::Aborted;
    // dav1d on the machine's cores, but for a picture smaller than its threads are quick to start.
    const bool small = std::uint64_t{decoder->image->width} * decoder->image->height < SmallPicture;
    decoder->maxThreads = small ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
    if (const Result result = FromAvif(avifDecoderNextImage(decoder.get())); result != Result::Ok) return result;
    const avifImage& image = *decoder->image;
    // The frame's own properties: the same as the headers' for a still picture.
    const Shown shown = ShownOf(image, decoder->diag);
    PictureFormat decoded;
    if (const Result result = CheckShown(shown, decoded); result != Result::Ok) return result;
    if (decoded.Width != format.Width || decoded.Height != format.Height) return Result::BrokenData;

    std::uint8_t* rows = sink.Rows(format);
    if (!rows) return Result::NoMemory;
    const RowWriter writer(rows, format);
    const Placement place(shown.Crop.width, shown.Crop.height, shown.Turn, writer.Stride(), 3);

    const std::unique_ptr<avifImage, ImageDeleter> view(avifImageCreateEmpty());
    if (!view) return Result::NoMemory;
    RgbBand band;
    const std::uint32_t bottom = shown.Crop.y + shown.Crop.height;
    for (std::uint32_t top = shown.Crop.y; top < bottom; top += ConvertRows) {
        const std::uint32_t end = std::min(bottom, top + ConvertRows);
        const std::uint32_t viewTop = top >= EdgeRows ? (top - EdgeRows) & ~1u : 0;
        const std::uint32_t viewEnd = std::min(image.height, end + EdgeRows);
        const avifCropRect rect{0, viewTop, image.width, viewEnd - viewTop};
        if (avifImageSetViewRect(view.get(), &image, &rect) != AVIF_RESULT_OK) return Result::BrokenData;
        avifRGBImage& rgb = band.Get();
        if (!rgb.pixels) {
            avifRGBImageSetDefaults(&rgb, view.get());
            rgb.height = ConvertRows + 2 * EdgeRows + 1;
            rgb.format = image.alphaPlane ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
            rgb.depth = 8;
            if (avifRGBImageAllocatePixels(&rgb) != AVIF_RESULT_OK) return Result::NoMemory;
        }
        rgb.width = view->width;
        rgb.height = view->height;
        if (const Result result = FromAvif(avifImageYUVToRGB(view.get(), &rgb)); result != Result::Ok) return result;
        PlaceRows(rgb, viewTop, shown, place, rows, top - shown.Crop.y, end - shown.Crop.y);
        if (!progress.UpTo(end - shown.Crop.y)) return Result::Aborted;
    }
    return progress.End() ? Result::Ok : Result::Aborted;
}

}  // namespace spi
