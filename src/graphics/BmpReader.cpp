#include "graphics/BmpReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "graphics/BitFields.h"

namespace graphics {

namespace {

const char* const BadImage = "ビットマップイメージが不正です";
const char* const ReadError = "ストリームからの読み込みエラー";

[[noreturn]] void Invalid() { throw base::Exception(BadImage); }
[[noreturn]] void ReadFailed() { throw base::Exception(ReadError); }

constexpr std::uint32_t RgbCompression = 0, Rle8Compression = 1, Rle4Compression = 2, BitFieldsCompression = 3;
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12, InfoHeaderSize = 40;
// Header sizes from this on carry the three colour masks at bytes 40, 44 and 48.
constexpr std::uint32_t HeaderWithMasksSize = 52;

std::int32_t I32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }

// What the headers say, after the checks.
struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0, height = 0;  // height negative: rows top-down
    unsigned planes = 0, bitCount = 0;
    std::uint32_t compression = RgbCompression;
    std::uint32_t imageSize = 0;
    std::uint32_t colorsUsed = 0;
    std::size_t quadSize = 4;  // colour-table entry: 3 bytes after the OS/2 core header
};

Header ReadHeader(const std::uint8_t* data, std::size_t size) {
    if (size < FileHeaderSize + 4) ReadFailed();
    Header h;
    h.size = U32(data + FileHeaderSize);
    if (h.size != CoreHeaderSize && h.size < InfoHeaderSize) Invalid();
    if (h.size > size - FileHeaderSize) ReadFailed();
    const std::uint8_t* p = data + FileHeaderSize;
    if (h.size == CoreHeaderSize) {
        h.width = U16(p + 4);
        h.height = U16(p + 6);
        h.planes = U16(p + 8);
        h.bitCount = U16(p + 10);
        h.quadSize = 3;
    } else {
        h.width = I32(p + 4);
        h.height = I32(p + 8);
        h.planes = U16(p + 12);
        h.bitCount = U16(p + 14);
        h.compression = U32(p + 16);
        h.imageSize = U32(p + 20);
        h.colorsUsed = U32(p + 32);
    }
    if (h.planes != 1) Invalid();
    switch (h.bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: Invalid();
    }
    switch (h.compression) {
    case RgbCompression: break;
    case Rle8Compression: if (h.bitCount != 8) Invalid(); break;
    case Rle4Compression: if (h.bitCount != 4) Invalid(); break;
    case BitFieldsCompression:
        if (h.bitCount != 16 && h.bitCount != 32) Invalid();
        // A header longer than the plain one but too short to hold the masks.
        if (h.size > InfoHeaderSize && h.size < HeaderWithMasksSize) Invalid();
        break;
    default: Invalid();
    }
    if (h.width <= 0 || h.height == 0) Invalid();
    const bool rle = h.compression == Rle8Compression || h.compression == Rle4Compression;
    if (rle && h.height < 0) Invalid();
    if (h.width > TBitmap::MaxSide || h.height > TBitmap::MaxSide || h.height < -TBitmap::MaxSide)
        throw base::OutOfResources();
    return h;
}

// Fills the picture's rows from uncompressed file rows of the same layout.
void CopyRows(const std::uint8_t* pixels, std::size_t available, bool topDown, TBitmap& picture) {
    const std::size_t stride = static_cast<std::size_t>(picture.Stride());
    const std::size_t total = stride * static_cast<std::size_t>(picture.Height());
    if (!topDown) {
        // File rows are bottom-up, as the picture stores them: one block.
        std::memcpy(picture.Bits(), pixels, std::min(available, total));
        return;
    }
    for (int y = 0; y < picture.Height() && available > 0; ++y) {
        const std::size_t bytes = std::min(available, stride);
        std::memcpy(picture.Scanline(y), pixels, bytes);
        pixels += bytes;
        available -= bytes;
    }
}

// Decodes RLE8 or RLE4 data into a bottom-up palette picture. Runs and deltas that leave the
// picture are clipped; data running out ends the picture, its remaining pixels stay zero.
void DecodeRle(const std::uint8_t* data, std::size_t size, bool rle4, TBitmap& picture) {
    const int width = picture.Width(), height = picture.Height();
    const std::size_t stride = static_cast<std::size_t>(picture.Stride());
    std::uint8_t* bits = picture.Bits();
    auto put = [&](int x, int y, unsigned index) {
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * stride;
        if (!rle4) {
            row[x] = static_cast<std::uint8_t>(index);
        } else if (x & 1) {
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (index & 0x0F));
        } else {
            row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (index << 4));
        }
    };
    std::size_t pos = 0;
    int x = 0, y = 0;  // y counts rows from the bottom
    while (y < height && size - pos >= 2) {
        const unsigned count = data[pos], value = data[pos + 1];
        pos += 2;
        if (count > 0) {
            // An encoded run: RLE4 alternates the value's two nibbles.
            const int end = std::min(width, x + static_cast<int>(count));
            for (int i = 0; x < end; ++x, ++i) put(x, y, rle4 ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            x = end;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            break;
        } else if (value == 2) {  // delta
            if (size - pos < 2) break;
            x = std::min(width, x + data[pos]);
            y += data[pos + 1];
            pos += 2;
        } else {  // absolute run of value pixels, padded to 16 bits
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            const std::size_t present = std::min(bytes, size - pos);
            const std::uint8_t* in = data + pos;
            const int end = std::min(width, x + static_cast<int>(value));
            for (int i = 0; x < end; ++x, ++i) {
                const std::size_t byte = rle4 ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i);
                if (byte >= present) break;
                put(x, y, rle4 ? ((i & 1) ? in[byte] & 0x0F : in[byte] >> 4) : in[byte]);
            }
            x = end;
            pos += std::min(bytes + (bytes & 1), size - pos);
        }
    }
}

}  // namespace

void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& bitmap) {
    if (size == 0) {
        bitmap.SetSize(0, 0);
        return;
    }
    if (size < FileHeaderSize) ReadFailed();
    if (data[0] != 'B' || data[1] != 'M') Invalid();
    const Header h = ReadHeader(data, size);
    std::size_t pos = FileHeaderSize + h.size;

    std::array<std::uint32_t, 3> masks{};
    if (h.compression == BitFieldsCompression) {
        if (h.size == InfoHeaderSize) {
            if (size - pos < 12) ReadFailed();
            for (int i = 0; i < 3; ++i) masks[i] = U32(data + pos + 4 * i);
            pos += 12;
        } else {
            for (int i = 0; i < 3; ++i) masks[i] = U32(data + FileHeaderSize + 40 + 4 * i);
        }
    }

    // The colour table: its first 256 entries must be there, any more are skipped.
    std::uint64_t entries = h.colorsUsed;
    if (entries == 0 && h.bitCount <= 8) entries = 1u << h.bitCount;
    const std::uint64_t kept = std::min<std::uint64_t>(entries, 256);
    if (kept * h.quadSize > size - pos) ReadFailed();
    // A true-colour file's table (colours used > 0) is kept too: palette displays realise it.
    std::vector<RGBQuad> palette;
    {
        palette.resize(h.bitCount <= 8 ? std::min<std::uint64_t>(kept, 1u << h.bitCount) : kept);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::uint8_t* q = data + pos + i * h.quadSize;
            palette[i] = RGBQuad{q[0], q[1], q[2], 0};
        }
    }
    pos += static_cast<std::size_t>(std::min<std::uint64_t>(entries * h.quadSize, size - pos));

    PixelFormat format = static_cast<PixelFormat>(h.bitCount);
    const bool plainBitFields = h.compression == BitFieldsCompression &&
                                ((h.bitCount == 16 && masks == std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F}) ||
                                 (h.bitCount == 32 && masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}));
    const bool convert = h.compression == BitFieldsCompression && !plainBitFields;
    if (convert) format = PixelFormat::pf32bit;
    const int width = static_cast<int>(h.width);
    const int height = static_cast<int>(h.height < 0 ? -h.height : h.height);
    if (TBitmap::StrideFor(width, format) * static_cast<std::uint64_t>(height) > TBitmap::MaxPixelBytes)
        throw base::OutOfResources();

    TBitmap picture(format);
    picture.SetPalette(std::move(palette));
    picture.SetSize(width, height);

    const std::uint8_t* pixels = data + pos;
    const std::size_t left = size - pos;
    if (h.compression == Rle8Compression || h.compression == Rle4Compression) {
        const std::size_t amount = h.imageSize != 0 ? std::min<std::size_t>(h.imageSize, left) : left;
        DecodeRle(pixels, amount, h.compression == Rle4Compression, picture);
    } else {
        const std::uint64_t fileStride = (static_cast<std::uint64_t>(width) * h.bitCount + 31) / 32 * 4;
        // The header's image size says how much to read, when it gives one; rows it leaves out
        // stay black like those of a short file.
        const std::uint64_t wanted = h.imageSize != 0 ? h.imageSize : fileStride * height;
        const std::size_t amount = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, left));
        if (convert) ConvertBitFields(pixels, amount, h.bitCount, masks, h.height < 0, picture);
        else CopyRows(pixels, amount, h.height < 0, picture);
    }
    bitmap.Take(std::move(picture));
}

}  // namespace graphics
