#pragma once
// TPF, the tiny picture format that the test plug-ins decode: small enough to make in a test.
//
//   offset  0  "TPF1"
//           4  u8  bits per pixel: 8, 24 or 32
//           5  u8  variant: which behaviour a plug-in with several behaviours shows (0 = normal)
//           6  u16 width  (little-endian)
//           8  u16 height (little-endian)
//          10  at 8 bits only: a palette of 256 entries B, G, R, 0
//              then the pixels, TOP row first, rows not padded:
//              8 bits one palette index, 24 bits B, G, R, 32 bits B, G, R, X.
//
// Header-only and free of Windows types: the plug-ins read it, the host's tests build files.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace tpf {

inline constexpr std::uint8_t kMagic[4] = {'T', 'P', 'F', '1'};
inline constexpr std::size_t kHeaderSize = 10;
inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kPaletteSize = kPaletteEntries * 4;

// The variant byte that chooses what thostile.spi hands back from GetPicture (its return value
// is 0 in every case). Any other value, 0 included, gives a valid result.
enum Hostile : std::uint8_t {
    HostileHeaderSize0 = 1,          // biSize 0
    HostileHeaderSize13 = 2,         // biSize 13
    HostileHeaderSize39 = 3,         // biSize 39
    HostilePlanes2 = 4,              // biPlanes 2
    HostileBitCount7 = 5,            // biBitCount 7
    HostileCompression5 = 6,         // biCompression 5, which no DIB reader here knows
    HostileWidth0 = 7,               // biWidth 0
    HostileHeight0 = 8,              // biHeight 0
    HostileWidth70000 = 9,           // biWidth 70000, pixel block as for the real width
    HostileHeightMinus70000 = 10,    // biHeight -70000, pixel block as for the real height
    HostileHeightInt32Min = 11,      // biHeight INT32_MIN
    HostileColourTableTooLong = 12,  // 8 bits, biClrUsed 300 but a 256-entry table in the block
    HostileShortPixelBlock = 13,     // pixel block half of stride * |height| (at least 1 byte)
    HostileShortInfoBlock = 14,      // info block of 20 bytes (the header's first 20)
    HostileNullInfoHandle = 15,      // info handle null, success
    HostileNullBitsHandle = 16,      // bits handle null, success
    HostileOverflowingSize = 17,     // 65000 x 65000 at 32 bits, pixel block as for the real size
    HostileCoreHeader = 18,          // a valid 24-bit result with a 12-byte BITMAPCOREHEADER
    HostileValid = 19,               // a valid result, as tgood.spi gives
};

constexpr bool IsValidBits(int bits) { return bits == 8 || bits == 24 || bits == 32; }

// Bytes of the pixels of a picture (no palette, no header).
constexpr std::size_t PixelBytes(int bits, int width, int height) {
    return static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Bytes of a whole file.
constexpr std::size_t FileSize(int bits, int width, int height) {
    return kHeaderSize + (bits == 8 ? kPaletteSize : 0) + PixelBytes(bits, width, height);
}

// 0x00RRGGBB from its parts (each taken modulo 256).
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r & 0xFF) << 16) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
           static_cast<std::uint32_t>(b & 0xFF);
}

// True when the data starts with the signature (size: bytes readable at data).
inline bool HasSignature(const void* data, std::size_t size) {
    if (data == nullptr || size < sizeof kMagic) {
        return false;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    return p[0] == kMagic[0] && p[1] == kMagic[1] && p[2] == kMagic[2] && p[3] == kMagic[3];
}

// A complete picture read in place: points into the caller's bytes.
struct TinyView {
    int bits = 0;
    std::uint8_t variant = 0;
    int width = 0;
    int height = 0;
    const std::uint8_t* palette = nullptr;  // 256 x B, G, R, 0 at 8 bits, else null
    const std::uint8_t* pixels = nullptr;   // top row first

    std::size_t RowBytes() const { return static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(width); }
    const std::uint8_t* Row(int y) const { return pixels + RowBytes() * static_cast<std::size_t>(y); }

    // The colour of a pixel, 0x00RRGGBB (y = 0 is the top row).
    std::uint32_t RgbAt(int x, int y) const {
        const std::uint8_t* p = Row(y) + static_cast<std::size_t>(bits / 8) * static_cast<std::size_t>(x);
        if (bits == 8) {
            p = palette + std::size_t{*p} * 4;
        }
        return Rgb(p[2], p[1], p[0]);
    }
};

// Reads a picture; nothing when the signature, the bits or the size (width or height 0) is
// wrong or the data is shorter than the picture. Bytes after the pixels are ignored.
inline std::optional<TinyView> ReadTinyPicture(const void* data, std::size_t size) {
    if (!HasSignature(data, size) || size < kHeaderSize) {
        return std::nullopt;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    TinyView view;
    view.bits = p[4];
    view.variant = p[5];
    view.width = p[6] | (p[7] << 8);
    view.height = p[8] | (p[9] << 8);
    if (!IsValidBits(view.bits) || view.width == 0 || view.height == 0 ||
        size < FileSize(view.bits, view.width, view.height)) {
        return std::nullopt;
    }
    view.palette = view.bits == 8 ? p + kHeaderSize : nullptr;
    view.pixels = p + kHeaderSize + (view.bits == 8 ? kPaletteSize : 0);
    return view;
}

// ---- Building files for tests ----

using RgbFunction = std::function<std::uint32_t(int x, int y)>;     // 0x00RRGGBB (0xXXRRGGBB at 32 bits)
using IndexFunction = std::function<std::uint8_t(int x, int y)>;   // palette index

// Just the 10-byte header. Any bits value is written as given (to make unsupported files);
// width and height must fit 16 bits.
inline std::vector<std::uint8_t> MakeTinyHeader(int bits, int width, int height, std::uint8_t variant) {
    if (bits < 0 || bits > 255 || width < 0 || width > 0xFFFF || height < 0 || height > 0xFFFF) {
        throw std::invalid_argument("TPF header out of range");
    }
    return {kMagic[0],
            kMagic[1],
            kMagic[2],
            kMagic[3],
            static_cast<std::uint8_t>(bits),
            variant,
            static_cast<std::uint8_t>(width & 0xFF),
            static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(height & 0xFF),
            static_cast<std::uint8_t>(height >> 8)};
}

// A header followed by the palette bytes (8 bits only, as stored: B, G, R, 0 each) and the pixel
// bytes exactly as given: no check of their sizes, to make short or odd files.
inline std::vector<std::uint8_t> MakeTinyPictureRaw(int bits, int width, int height, std::uint8_t variant,
                                                    const std::vector<std::uint8_t>& pixels,
                                                    const std::vector<std::uint8_t>& palette = {}) {
    std::vector<std::uint8_t> file = MakeTinyHeader(bits, width, height, variant);
    file.insert(file.end(), palette.begin(), palette.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// An 8-bit picture: palette entries 0x00RRGGBB (at most 256; the rest are black) and each
// pixel's index.
inline std::vector<std::uint8_t> MakeTinyPalettePicture(int width, int height, std::uint8_t variant,
                                                        const std::vector<std::uint32_t>& palette,
                                                        const IndexFunction& index) {
    if (palette.size() > kPaletteEntries) {
        throw std::invalid_argument("TPF palette longer than 256 entries");
    }
    std::vector<std::uint8_t> file = MakeTinyHeader(8, width, height, variant);
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : 0;
        file.insert(file.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                 static_cast<std::uint8_t>(c >> 16), 0});
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            file.push_back(index(x, y));
        }
    }
    return file;
}

// A picture of 8, 24 or 32 bits whose pixel (x, y), y = 0 the top row, has the colour
// rgb(x, y) = 0x00RRGGBB. At 32 bits the top byte is stored as the X byte. At 8 bits the palette
// holds the distinct colours in order of first appearance (top row first, left to right), the
// rest black; more than 256 colours throw std::invalid_argument.
inline std::vector<std::uint8_t> MakeTinyPicture(int bits, int width, int height, std::uint8_t variant,
                                                 const RgbFunction& rgb) {
    if (!IsValidBits(bits)) {
        throw std::invalid_argument("TPF bits must be 8, 24 or 32");
    }
    if (bits == 8) {
        std::vector<std::uint32_t> palette;
        std::unordered_map<std::uint32_t, std::uint8_t> indexOf;
        std::vector<std::uint8_t> indices;
        indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = rgb(x, y) & 0xFFFFFF;
                auto found = indexOf.find(c);
                if (found == indexOf.end()) {
                    if (palette.size() == kPaletteEntries) {
                        throw std::invalid_argument("more than 256 colours in an 8-bit TPF picture");
                    }
                    found = indexOf.emplace(c, static_cast<std::uint8_t>(palette.size())).first;
                    palette.push_back(c);
                }
                indices.push_back(found->second);
            }
        }
        return MakeTinyPalettePicture(width, height, variant, palette, [&](int x, int y) {
            return indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        });
    }
    std::vector<std::uint8_t> file = MakeTinyHeader(bits, width, height, variant);
    file.reserve(FileSize(bits, width, height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = rgb(x, y);
            file.insert(file.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                                     static_cast<std::uint8_t>(c >> 16)});
            if (bits == 32) {
                file.push_back(static_cast<std::uint8_t>(c >> 24));
            }
        }
    }
    return file;
}

}  // namespace tpf
