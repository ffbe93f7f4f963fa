#include "webp/WebpDecoder.h"

#include <algorithm>
#include <cstring>

#include <webp/decode.h>

#include "core/BandProgress.h"
#include "core/OverWhite.h"

namespace spi {

namespace {

// The data goes to libwebp's incremental decoder a piece at a time, about this many rows' worth,
// so progress can be reported (and a stop honoured) while it decodes. A lossless decoder that
// runs out of data goes back up to 8 rows: pieces much smaller would cost it time.
constexpr std::uint64_t RowsPerPiece = 2 * BandRows;
constexpr std::size_t SmallestPiece = 1024;

std::uint32_t Le24(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16; }
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | std::uint32_t(p[3]) << 24; }

// The frame shown and where it lies on the canvas.
struct Frame {
    const std::uint8_t* Data = nullptr;  // its bitstream: a still file, or an animation frame's chunks
    std::size_t Size = 0;
    std::uint32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool Alpha = false;
    bool Lossless = false;
};

// Whether the picture is shown through its alpha: as its headers say. A lossless header's alpha
// bit is only a hint (libwebp decodes the channel anyway), but dwebp takes it as the truth, and
// so do we: a picture that says it is opaque is decoded straight into the rows.
bool HasAlpha(const WebPBitstreamFeatures& features) { return features.has_alpha != 0; }

Result Features(const std::uint8_t* data, std::size_t size, WebPBitstreamFeatures& features) {
    if (!IsWebp(data, size)) return Result::UnknownFormat;
    if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) return Result::BrokenData;
    return CheckSize(static_cast<std::uint32_t>(std::max(features.width, 0)),
                     static_cast<std::uint32_t>(std::max(features.height, 0)), 24);
}

// The first frame of an animation, from the first ANMF chunk: its place from the chunk's header,
// its size and alpha from the picture's own headers (as libwebp's demuxer takes them). Nothing
// after that chunk is read: the number of frames costs nothing, their damage does not matter,
// and a file cut short in the first frame shows what came of it.
Result FirstFrame(const std::uint8_t* data, std::size_t size, const PictureFormat& canvas, Frame& frame) {
    constexpr std::size_t FrameHeader = 16;  // x / 2, y / 2, width - 1, height - 1, duration, flags
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, 8 + std::uint64_t{Le32(data + 4)}));  // the RIFF's end
    for (std::uint64_t at = 12; at + 8 <= size;) {
        const std::uint32_t length = Le32(data + at + 4);
        if (std::memcmp(data + at, "ANMF", 4) != 0) {
            at += 8 + std::uint64_t{length} + (length & 1);
            continue;
        }
        const std::uint8_t* payload = data + at + 8;
        const auto available = static_cast<std::size_t>(std::min<std::uint64_t>(length, size - at - 8));
        if (length < FrameHeader || available < FrameHeader) return Result::BrokenData;
        frame.X = 2 * Le24(payload);
        frame.Y = 2 * Le24(payload + 3);
        frame.Data = payload + FrameHeader;
        frame.Size = available - FrameHeader;
        WebPBitstreamFeatures features;
        if (WebPGetFeatures(frame.Data, frame.Size, &features) != VP8_STATUS_OK || features.width <= 0 ||
            features.height <= 0)
            return Result::BrokenData;
        frame.Width = static_cast<std::uint32_t>(features.width);
        frame.Height = static_cast<std::uint32_t>(features.height);
        frame.Lossless = features.format == 2;
        frame.Alpha = HasAlpha(features);
        const bool inside = std::uint64_t{frame.X} + frame.Width <= canvas.Width &&
                            std::uint64_t{frame.Y} + frame.Height <= canvas.Height;
        return inside ? Result::Ok : Result::BrokenData;
    }
    return Result::BrokenData;  // no frame
}

// The decoder's settings and its output, which stay ours: a picture the library allocates there
// is freed here, after the decoder.
struct Config {
    WebPDecoderConfig Settings{};
    Config() = default;
    ~Config() { WebPFreeDecBuffer(&Settings.output); }
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;
};

class Incremental {
public:
    explicit Incremental(WebPIDecoder* decoder) : decoder_(decoder) {}
    ~Incremental() {
        if (decoder_) WebPIDelete(decoder_);
    }
    Incremental(const Incremental&) = delete;
    Incremental& operator=(const Incremental&) = delete;
    WebPIDecoder* Get() const { return decoder_; }

private:
    WebPIDecoder* decoder_;
};

// Decodes the frame onto the canvas; what it does not cover, or never gets to, is white.
// An opaque frame is decoded straight into the sink's rows, the library writing them bottom-up
// (flip) at the frame's place. A frame with alpha is decoded into the library's own B, G, R, A
// picture and composited into the rows as its rows come; the rows are asked for only then, once
// the data has shown it holds a picture.
Result DecodeFrame(const PictureFormat& canvas, const Frame& frame, PictureSink& sink) {
    // libwebp holds a whole B, G, R, A picture beside the rows for a lossless frame (its decoder
    // works on one) and for one with alpha (ours to composite): held to the rows' limits too.
    if ((frame.Lossless || frame.Alpha) && CheckSize(frame.Width, frame.Height, 32) != Result::Ok) return Result::NoMemory;
    Config holder;
    WebPDecoderConfig& config = holder.Settings;
    if (!WebPInitDecoderConfig(&config)) return Result::BrokenData;  // a library of another interface
    const bool covers = frame.Width == canvas.Width && frame.Height == canvas.Height;
    RowWriter rows(nullptr, PictureFormat{});
    bool haveRows = false;
    const auto takeRows = [&]() {
        std::uint8_t* block = sink.Rows(canvas);
        if (!block) return false;
        rows = RowWriter(block, canvas);
        haveRows = true;
        if (!covers) rows.Fill(0, 0xFF);
        return true;
    };
    if (frame.Alpha) {
        config.output.colorspace = MODE_BGRA;
    } else {
        if (!takeRows()) return Result::NoMemory;
        config.output.colorspace = MODE_BGR;
        config.output.is_external_memory = 1;
        WebPRGBABuffer& out = config.output.u.RGBA;
        out.rgba = rows.Row(frame.Y + frame.Height - 1) + 3 * std::size_t{frame.X};  // the lowest address
        out.stride = static_cast<int>(rows.Stride());
        out.size = static_cast<std::size_t>(rows.Stride() * (frame.Height - 1) + 3 * std::uint64_t{frame.Width});
        config.options.flip = 1;
    }
    const Incremental decoder(WebPIDecode(nullptr, 0, &config));
    if (!decoder.Get()) return Result::NoMemory;

    core::BandProgress progress(sink, canvas.Height);
    if (!progress.UpTo(frame.Y)) return Result::Aborted;
    std::size_t piece =
        static_cast<std::size_t>(std::max<std::uint64_t>(SmallestPiece, frame.Size * RowsPerPiece / frame.Height));
    std::size_t fed = 0;
    std::uint32_t done = 0;  // rows of the frame in place
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    while (status == VP8_STATUS_SUSPENDED && fed < frame.Size) {
        fed = frame.Size - fed > piece ? fed + piece : frame.Size;
        status = WebPIUpdate(decoder.Get(), frame.Data, fed);
        int lastY = 0, width = 0, height = 0, stride = 0;
        const std::uint8_t* decoded = WebPIDecGetRGB(decoder.Get(), &lastY, &width, &height, &stride);
        // A lossless picture's headers are decoded again from their start each time the data
        // runs out in them, and they can be long for a few bytes: until the first rows come, each
        // piece is twice the last, so they are tried a few times, not once a piece.
        if (done == 0 && (!decoded || lastY <= 0) && piece < frame.Size) piece *= 2;
        if (!decoded || lastY <= 0 || static_cast<std::uint32_t>(lastY) <= done) continue;
        if (std::uint32_t(width) != frame.Width || std::uint32_t(height) != frame.Height ||
            std::uint32_t(lastY) > frame.Height)
            return Result::BrokenData;  // not the picture the headers announced
        if (frame.Alpha) {
            if (!haveRows && !takeRows()) return Result::NoMemory;
            for (std::uint32_t y = done; y < std::uint32_t(lastY); ++y)
                core::CompositeRowOverWhite(decoded + std::ptrdiff_t(y) * stride, rows.Row(frame.Y + y) + 3 * std::size_t{frame.X},
                             frame.Width);
        }
        done = static_cast<std::uint32_t>(lastY);
        if (!progress.UpTo(frame.Y + done)) return Result::Aborted;
    }
    // Out of memory, or damaged or cut short before any row: an error. After some rows, damage
    // leaves those rows and the rest white.
    if (status == VP8_STATUS_OUT_OF_MEMORY) return Result::NoMemory;
    if (done == 0) return Result::BrokenData;
    for (std::uint32_t y = done; y < frame.Height; ++y)
        std::memset(rows.Row(frame.Y + y) + 3 * std::size_t{frame.X}, 0xFF, 3 * std::size_t{frame.Width});
    if (!progress.UpTo(canvas.Height)) return Result::Aborted;  // the bands below the frame, white already
    progress.End();
    return Result::Ok;
}

}  // namespace

bool IsWebp(const std::uint8_t* data, std::size_t size) {
    return data && size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
}

Result ReadWebpFormat(const std::uint8_t* data, std::size_t size, PictureFormat& format) {
    WebPBitstreamFeatures features;
    if (const Result result = Features(data, size, features); result != Result::Ok) return result;
    format = PictureFormat{};
    format.Width = static_cast<std::uint32_t>(features.width);
    format.Height = static_cast<std::uint32_t>(features.height);
    return Result::Ok;
}

Result DecodeWebp(const std::uint8_t* data, std::size_t size, PictureSink& sink) {
    WebPBitstreamFeatures features;
    if (const Result result = Features(data, size, features); result != Result::Ok) return result;
    PictureFormat canvas;
    canvas.Width = static_cast<std::uint32_t>(features.width);
    canvas.Height = static_cast<std::uint32_t>(features.height);
    Frame frame{data, size, 0, 0, canvas.Width, canvas.Height, HasAlpha(features), features.format == 2};
    if (features.has_animation) {
        if (const Result result = FirstFrame(data, size, canvas, frame); result != Result::Ok) return result;
    }
    return DecodeFrame(canvas, frame, sink);
}

}  // namespace spi
