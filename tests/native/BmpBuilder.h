#pragma once
// Builds small BMP files byte by byte for the reader's tests and the fuzzer's seeds, so each
// test shows the header fields, colour table and rows that matter.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"

namespace bmpfile {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

inline void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v);
    Put16(out, v >> 16);
}

// The fields a test sets; the rest of the header is zero.
struct Header {
    std::uint32_t size = 40;  // 12 writes the OS/2 core header; 40, 108, 124 or any other
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 1, bitCount = 24;
    std::uint32_t compression = 0, imageSize = 0, colorsUsed = 0;
    // Colour masks R, G, B: after a 40-byte header, inside a longer one.
    std::optional<std::array<std::uint32_t, 3>> masks;
    // The file header's size and pixel-offset fields; when unset, the true values.
    std::optional<std::uint32_t> fileSize, pixelOffset;
};

// A whole file: file header, header, masks, colour table (3-byte entries after a core
// header, 4-byte otherwise), then the pixel bytes as given.
inline Bytes Bmp(const Header& h, const std::vector<graphics::TColor>& table, const Bytes& pixels) {
    Bytes header;
    Put32(header, h.size);
    if (h.size == 12) {
        Put16(header, static_cast<std::uint32_t>(h.width));
        Put16(header, static_cast<std::uint32_t>(h.height));
        Put16(header, h.planes);
        Put16(header, h.bitCount);
    } else {
        Put32(header, static_cast<std::uint32_t>(h.width));
        Put32(header, static_cast<std::uint32_t>(h.height));
        Put16(header, h.planes);
        Put16(header, h.bitCount);
        Put32(header, h.compression);
        Put32(header, h.imageSize);
        Put32(header, 2835);  // resolutions: 72 dpi
        Put32(header, 2835);
        Put32(header, h.colorsUsed);
        Put32(header, 0);
        if (h.masks && h.size > 40)
            for (std::uint32_t m : *h.masks) Put32(header, m);
        header.resize(h.size, 0);  // a short size cuts the header off
        if (h.masks && h.size == 40)
            for (std::uint32_t m : *h.masks) Put32(header, m);
    }
    for (graphics::TColor c : table) {
        header.push_back(static_cast<std::uint8_t>(graphics::GetB(c)));
        header.push_back(static_cast<std::uint8_t>(graphics::GetG(c)));
        header.push_back(static_cast<std::uint8_t>(graphics::GetR(c)));
        if (h.size != 12) header.push_back(0);
    }
    const std::uint32_t offset = static_cast<std::uint32_t>(14 + header.size());
    Bytes file{'B', 'M'};
    Put32(file, h.fileSize.value_or(static_cast<std::uint32_t>(offset + pixels.size())));
    Put32(file, 0);
    Put32(file, h.pixelOffset.value_or(offset));
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

// Pixel rows of the given depth from one value a pixel (a palette index, or the pixel's bits:
// 0xRRGGBB at 24 bits, written B,G,R), each row padded to 4 bytes. Rows are given top first
// and written bottom-up unless topDown.
inline Bytes Rows(int bitCount, const std::vector<std::vector<std::uint32_t>>& rows, bool topDown = false) {
    Bytes out;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::uint32_t>& row = rows[topDown ? r : rows.size() - 1 - r];
        Bytes bytes((row.size() * bitCount + 31) / 32 * 4, 0);
        for (std::size_t x = 0; x < row.size(); ++x) {
            const std::uint32_t v = row[x];
            switch (bitCount) {
            case 1: bytes[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
            case 4: bytes[x / 2] |= static_cast<std::uint8_t>((v & 15) << ((x % 2) ? 0 : 4)); break;
            default:
                for (int b = 0; b < bitCount / 8; ++b) bytes[x * bitCount / 8 + b] = static_cast<std::uint8_t>(v >> (8 * b));
            }
        }
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// The colour of a picture letter: K black, R red, G green, B blue, W white, Y yellow.
inline graphics::TColor LetterColor(char c) {
    switch (c) {
    case 'R': return graphics::MakeColor(255, 0, 0);
    case 'G': return graphics::MakeColor(0, 255, 0);
    case 'B': return graphics::MakeColor(0, 0, 255);
    case 'W': return graphics::MakeColor(255, 255, 255);
    case 'Y': return graphics::MakeColor(255, 255, 0);
    default: return graphics::MakeColor(0, 0, 0);
    }
}

// A picture given as rows of letters (top first), each pixel turned into its value by encode.
inline std::vector<std::vector<std::uint32_t>> Encode(const std::vector<std::string>& picture,
                                                     const std::function<std::uint32_t(graphics::TColor)>& encode) {
    std::vector<std::vector<std::uint32_t>> rows;
    for (const std::string& line : picture) {
        rows.emplace_back();
        for (char c : line) rows.back().push_back(encode(LetterColor(c)));
    }
    return rows;
}

// The index of a colour in a table (0 when missing).
inline std::uint32_t IndexIn(const std::vector<graphics::TColor>& table, graphics::TColor c) {
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i] == c) return static_cast<std::uint32_t>(i);
    return 0;
}

// Packs a colour into a bit-field pixel with the given R, G, B masks (each field's top bits).
inline std::uint32_t PackFields(graphics::TColor c, const std::array<std::uint32_t, 3>& masks) {
    const int channel[3] = {graphics::GetR(c), graphics::GetG(c), graphics::GetB(c)};
    std::uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t m = masks[i];
        if (m == 0) continue;
        int shift = 0, bits = 0;
        while (((m >> shift) & 1) == 0) ++shift;
        while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
        const std::uint64_t field =
            bits >= 8 ? static_cast<std::uint64_t>(channel[i]) << (bits - 8) : static_cast<std::uint64_t>(channel[i]) >> (8 - bits);
        v |= static_cast<std::uint32_t>(field << shift) & m;
    }
    return v;
}

}  // namespace bmpfile
