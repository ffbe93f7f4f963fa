/*
 * Turns a picture description into GIF bytes. WriteGif lays down the header, screen and maps, then
 * each frame, whose pixels pass through InFileOrder into an LzwWriter unless the frame brings
 * ready data. LzwWriter holds the state all the encoders share: it mirrors the reader's table
 * counter after each code, so callers choose codes and never widths. Each stream starts with
 * Clear, puts its codes, then calls End and last Finish. LongRunData and DeferredClearData choose
 * their codes differently but use the same writer.
 */
#include "GifFiles.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

namespace spitest {

namespace {

// Low byte first, cut to 16 bits: 300 becomes 0x2C, 0x01.
void Word(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// The bits of the size field: the smallest n >= 1 with 2^n entries holding the map.
int MapBits(std::size_t entries) {
    // Starting at 1 makes even an empty map count as two entries, so callers test for emptiness
    // first. Five colours give 3, and 257 would need 9 and throws.
    int bits = 1;
    while ((std::size_t{1} << bits) < entries) ++bits;
    if (bits > 8) throw std::invalid_argument("a GIF colour map holds at most 256 entries");
    return bits;
}

void Map(Bytes& out, const std::vector<GifColour>& map) {
    const std::size_t entries = std::size_t{1} << MapBits(map.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const GifColour c = i < map.size() ? map[i] : GifColour{};
        out.insert(out.end(), {c.Red, c.Green, c.Blue});
    }
}

// Slices whole rows out of Pixels, so Pixels must already hold Width * Height values; WriteGif
// checks that before calling.
std::vector<std::uint8_t> InFileOrder(const GifFrame& f) {
    if (!f.Interlaced) return f.Pixels;
    std::vector<std::uint8_t> rows;
    rows.reserve(f.Pixels.size());
    // For a height of 10 the passes take rows 0 8, then 4, then 2 6, then 1 3 5 7 9.
    constexpr int First[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = First[pass]; y < f.Height; y += Step[pass])
            rows.insert(rows.end(), f.Pixels.begin() + std::ptrdiff_t(y) * f.Width,
                        f.Pixels.begin() + std::ptrdiff_t(y + 1) * f.Width);
    return rows;
}

}  // namespace

// Keep bits at 8 or below: red is the index cut to a byte and would repeat beyond 256 entries.
// With seed 1, entry 1 is red 1, green 190, blue 122.
std::vector<GifColour> GifMap(int bits, unsigned seed) {
    std::vector<GifColour> map(std::size_t{1} << bits);
    // Red tells the entries apart; blue is never 0 or 255, odd or even with the seed, so maps of
    // seeds odd and even share no colour.
    for (unsigned i = 0; i < map.size(); ++i)
        map[i] = GifColour{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>((i * 89 + seed * 101) & 0xFF),
                           static_cast<std::uint8_t>(1 + (seed & 1) + 2 * ((i * 53 + seed * 7) % 126))};
    return map;
}

// Each initialiser uses earlier ones, so the members must stay declared in this order.
LzwWriter::LzwWriter(int codeSize)
    : codeSize_(codeSize), clear_(1 << codeSize), running_(clear_ + 2), bits_(codeSize + 1), limit_(1 << bits_) {}

void LzwWriter::Put(int code) {
    // New bits go above those still waiting. At most 7 wait between calls, so a 12-bit code fits
    // easily in 32 bits.
    pending_ |= std::uint32_t(code) << pendingBits_;
    pendingBits_ += bits_;
    for (; pendingBits_ >= 8; pendingBits_ -= 8, pending_ >>= 8) codes_.push_back(static_cast<std::uint8_t>(pending_));
    // The reader's steps after each code (dgif_lib's DGifDecompressInput, then a clear's reset).
    if (running_ < 4097 && ++running_ > limit_ && bits_ < 12) {
        // With code size 2, the third code after a clear moves running_ from 8 to 9, past the
        // limit, so the fourth is written in 4 bits.
        limit_ <<= 1;
        ++bits_;
    }
    // The reset comes after the code is packed, because the clear code itself still goes out at
    // the old width.
    if (code == clear_) {
        running_ = clear_ + 2;
        bits_ = codeSize_ + 1;
        limit_ = 1 << bits_;
        sinceClear_ = 0;
    }
}

void LzwWriter::Literals(const std::vector<std::uint8_t>& pixels) {
    for (const std::uint8_t p : pixels) {
        // Such a value would be read as the clear or end code, or as a table entry.
        if (p >= clear_) throw std::invalid_argument("pixel value beyond the code size");
        // With code size 2, a clear follows every two literals. It is the third code, the one that
        // would widen, and its reset keeps the width at 3 bits.
        if (sinceClear_ >= clear_ - 2) Clear();
        Put(p);
        ++sinceClear_;
    }
}

Bytes LzwWriter::Finish() {
    Bytes out{static_cast<std::uint8_t>(codeSize_)};
    // Works on a copy, so the zero-filled last byte does not enter the writer's own state.
    Bytes codes = codes_;
    if (pendingBits_ > 0) codes.push_back(static_cast<std::uint8_t>(pending_));
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, codes.size() - at);
        out.push_back(static_cast<std::uint8_t>(length));
        out.insert(out.end(), codes.begin() + std::ptrdiff_t(at), codes.begin() + std::ptrdiff_t(at + length));
    }
    out.push_back(0);
    return out;
}

Bytes LongRunData(int codeSize, std::uint8_t value, std::uint64_t count) {
    LzwWriter w(codeSize);
    w.Clear();
    w.Put(value);
    const int clear = 1 << codeSize;
    std::uint64_t made = 1;
    for (int next = clear + 2; made < count;) {
        if (next <= 4095) {
            w.Put(next);  // not in the table yet: the last string and its first pixel again
            // The first such code, clear + 2, stands for 2 pixels and the next for 3. A count of 6
            // is met by value and two codes (1 + 2 + 3); other counts may be overshot.
            made += std::uint64_t(next - clear);
            ++next;
        } else {
            w.Put(4095);
            made += std::uint64_t(4095 - clear);
        }
    }
    w.End();
    return w.Finish();
}

Bytes DeferredClearData(int codeSize, const std::vector<std::uint8_t>& pixels, std::size_t* codes) {
    LzwWriter w(codeSize);
    w.Clear();
    const int clear = 1 << codeSize;
    std::unordered_map<std::uint32_t, int> table;  // a string's code by its prefix's code and last pixel
    int next = clear + 2;
    // Starts at 1 for the clear code; the end code is added when the count is handed out.
    std::size_t written = 1;
    int string = -1;
    for (const std::uint8_t p : pixels) {
        if (string < 0) {
            string = p;
            continue;
        }
        // A code is below 4096 and a pixel takes 8 bits, so no two pairs share a key.
        const std::uint32_t key = std::uint32_t(string) << 8 | p;
        if (const auto found = table.find(key); found != table.end()) {
            string = found->second;
            continue;
        }
        w.Put(string);
        ++written;
        // For pixels 7 7 7 at code size 8, the first pair is stored as 258 and the second finds
        // it: the stream is clear, 7, 258, end, four codes.
        if (next < 4096) table.emplace(key, next++);
        string = p;
    }
    if (string >= 0) w.Put(string), ++written;
    w.End();
    if (codes) *codes = written + 1;
    return w.Finish();
}

Bytes ControlExtension(std::optional<int> transparent) {
    return {0x21, 0xF9, 4, static_cast<std::uint8_t>(transparent ? 1 : 0), 10, 0,
            static_cast<std::uint8_t>(transparent.value_or(0)), 0};
}

Bytes WriteGif(const GifPicture& p) {
    Bytes out;
    for (const char c : std::string_view(p.Gif87 ? "GIF87a" : "GIF89a")) out.push_back(static_cast<std::uint8_t>(c));
    Word(out, p.Width);
    Word(out, p.Height);
    if (p.GlobalMap.empty()) {
        out.push_back(0);
    } else {
        const int bits = MapBits(p.GlobalMap.size());
        // The bit count less one goes in twice, as colour resolution and as map size: five colours
        // give 0xA2, and Map then writes eight entries.
        out.push_back(static_cast<std::uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
    }
    out.push_back(static_cast<std::uint8_t>(p.Background));
    out.push_back(0);
    if (!p.GlobalMap.empty()) Map(out, p.GlobalMap);
    out.insert(out.end(), p.BeforeFrames.begin(), p.BeforeFrames.end());

    for (const GifFrame& f : p.Frames) {
        if (f.Transparent || f.Control) {
            const Bytes control = ControlExtension(f.Transparent);
            out.insert(out.end(), control.begin(), control.end());
        }
        out.push_back(0x2C);
        Word(out, f.Left);
        Word(out, f.Top);
        Word(out, f.Width);
        Word(out, f.Height);
        std::uint8_t flags = f.Interlaced ? 0x40 : 0;
        if (!f.LocalMap.empty()) flags |= static_cast<std::uint8_t>(0x80 | (MapBits(f.LocalMap.size()) - 1));
        out.push_back(flags);
        if (!f.LocalMap.empty()) Map(out, f.LocalMap);
        // Ready data skips the pixel count check and the encoder, so a test can give data that
        // disagrees with the frame's size.
        if (!f.Data.empty()) {
            out.insert(out.end(), f.Data.begin(), f.Data.end());
            continue;
        }
        if (f.Pixels.size() != std::size_t(f.Width) * f.Height) throw std::invalid_argument("pixels of another size");
        const std::vector<GifColour>& map = f.LocalMap.empty() ? p.GlobalMap : f.LocalMap;
        // A two-colour map needs 1 bit but gets 2, and a frame without any map gets 8.
        const int codeSize = f.CodeSize ? f.CodeSize : std::max(2, map.empty() ? 8 : MapBits(map.size()));
        LzwWriter w(codeSize);
        w.Clear();
        w.Literals(InFileOrder(f));
        w.End();
        const Bytes data = w.Finish();
        out.insert(out.end(), data.begin(), data.end());
    }
    out.push_back(0x3B);
    return out;
}

}  // namespace spitest
