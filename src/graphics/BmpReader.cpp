#include "graphics/BmpReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "graphics/BitFields.h"
#include "graphics/BmpLayout.h"
#include "graphics/DibHeader.h"

namespace graphics {

namespace {

const char* const BadImage = "ビットマップイメージが不正です";
const char* const ReadError = "ストリームからの読み込みエラー";

[[noreturn]] void Invalid() { throw base::Exception(BadImage); }
[[noreturn]] void ReadFailed() { throw base::Exception(ReadError); }

constexpr std::uint64_t FileHeaderSize = 14;
// Compressed and converted pixels are decoded through a window of this size.
constexpr std::size_t WindowBytes = 1 << 20;

// The information header after every check of its fields.
DibHeader ReadHeader(ByteSource& source) {
    const std::uint64_t size = source.Size();
    if (size < FileHeaderSize + 4) ReadFailed();
    // The fields this reader uses all lie within the header's first 52 bytes.
    std::uint8_t p[HeaderWithMasksSize] = {};
    source.Read(FileHeaderSize, p, 4);
    const std::uint32_t headerSize = U32(p);
    if (!ValidDibHeaderSize(headerSize)) Invalid();
    if (headerSize > size - FileHeaderSize) ReadFailed();
    const std::size_t count = std::min<std::size_t>(headerSize, HeaderWithMasksSize);
    source.Read(FileHeaderSize, p, count);
    const DibHeader h = ParseDibHeader(p, count);
    switch (CheckDibHeader(h, FileRules)) {
    case DibCheck::Valid: break;
    case DibCheck::Invalid: Invalid();
    case DibCheck::TooLarge: throw base::OutOfResources();
    }
    return h;
}

// Decodes RLE8 or RLE4 data into a bottom-up palette picture. Runs and deltas that leave the
// picture are clipped; data running out ends the picture, its remaining pixels stay zero.
void DecodeRle(ByteWindow& data, bool rle4, TBitmap& picture) {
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
    int x = 0, y = 0;  // y counts rows from the bottom
    while (y < height && data.Ensure(2) >= 2) {
        const unsigned count = data.Data()[0], value = data.Data()[1];
        data.Consume(2);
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
            if (data.Ensure(2) < 2) break;
            x = std::min(width, x + data.Data()[0]);
            y += data.Data()[1];
            data.Consume(2);
        } else {  // absolute run of value pixels, padded to 16 bits
            const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
            const std::size_t padded = bytes + (bytes & 1);
            const std::size_t present = std::min(bytes, data.Ensure(padded));
            const std::uint8_t* in = data.Data();
            const int end = std::min(width, x + static_cast<int>(value));
            for (int i = 0; x < end; ++x, ++i) {
                const std::size_t byte = rle4 ? static_cast<std::size_t>(i) / 2 : static_cast<std::size_t>(i);
                if (byte >= present) break;
                put(x, y, rle4 ? ((i & 1) ? in[byte] & 0x0F : in[byte] >> 4) : in[byte]);
            }
            x = end;
            data.Consume(std::min(padded, data.Available()));
        }
    }
}

// Uncompressed rows top-down: each read straight into its row of the picture.
void ReadTopDownRows(ByteSource& source, const BmpLayout& layout, TBitmap& picture) {
    const std::uint64_t stride = layout.FileStride;
    for (int y = 0; y < picture.Height(); ++y) {
        const std::uint64_t at = stride * static_cast<std::uint64_t>(y);
        if (at >= layout.PixelBytes) break;
        source.Read(layout.PixelOffset + at, picture.Scanline(y),
                    static_cast<std::size_t>(std::min(stride, layout.PixelBytes - at)));
    }
}

// Bit-field rows other than the picture's own: converted a window's worth of rows at a time.
void ConvertRows(ByteSource& source, const BmpLayout& layout, TBitmap& picture) {
    const auto stride = static_cast<std::size_t>(layout.FileStride);
    const std::size_t rowsAtOnce = std::max<std::size_t>(1, WindowBytes / stride);
    ByteWindow window(source, layout.PixelOffset, layout.PixelBytes, rowsAtOnce * stride);
    for (int row = 0; row < picture.Height();) {
        const std::size_t got = window.Ensure(rowsAtOnce * stride);
        if (got == 0) break;
        ConvertBitFields(window.Data(), got, layout.BitCount, layout.Masks, layout.TopDown, picture, row);
        const std::size_t rows = (got + stride - 1) / stride;
        row += static_cast<int>(rows);
        window.Consume(got);
    }
}

}  // namespace

BmpLayout ReadBmpLayout(ByteSource& source) {
    const std::uint64_t size = source.Size();
    if (size < FileHeaderSize) ReadFailed();
    std::uint8_t magic[2];
    source.Read(0, magic, 2);
    if (magic[0] != 'B' || magic[1] != 'M') Invalid();
    DibHeader h = ReadHeader(source);
    std::uint64_t pos = FileHeaderSize + h.Size;

    BmpLayout layout;
    if (h.Compression == DibBitFields && h.Size == InfoHeaderSize) {
        // The masks follow the plain header.
        if (size - pos < 12) ReadFailed();
        std::uint8_t masks[12];
        source.Read(pos, masks, 12);
        for (int i = 0; i < 3; ++i) h.Masks[i] = U32(masks + 4 * i);
        pos += 12;
    }
    if (h.Compression == DibBitFields) layout.Masks = h.Masks;

    // The colour table: its first 256 entries must be there, any more are skipped.
    const std::uint64_t entries = ColorTableEntries(h, FileRules);
    const std::uint64_t kept = std::min<std::uint64_t>(entries, 256);
    if (kept * h.EntrySize > size - pos) ReadFailed();
    // A true-colour file's table (colours used > 0) is kept too: palette displays realise it.
    {
        std::uint8_t table[256 * 4];
        layout.Palette.resize(PaletteSize(h, FileRules));
        source.Read(pos, table, layout.Palette.size() * h.EntrySize);
        for (std::size_t i = 0; i < layout.Palette.size(); ++i) {
            const std::uint8_t* q = table + i * h.EntrySize;
            layout.Palette[i] = RGBQuad{q[0], q[1], q[2], 0};
        }
    }
    pos += std::min(entries * h.EntrySize, size - pos);

    layout.BitCount = h.BitCount;
    layout.Format = PictureFormat(h);
    layout.ConvertFields = ConvertsBitFields(h);
    layout.Rle8 = h.Compression == DibRle8;
    layout.Rle4 = h.Compression == DibRle4;
    layout.Width = static_cast<int>(h.Width);
    layout.Height = static_cast<int>(h.Height < 0 ? -h.Height : h.Height);
    layout.TopDown = h.Height < 0;
    if (!TBitmap::WithinLimits(layout.Width, layout.Height, layout.Format)) throw base::OutOfResources();

    layout.PixelOffset = pos;
    layout.FileStride = DibStride(h);
    const std::uint64_t left = size - pos;
    if (layout.Compressed()) {
        layout.PixelBytes = h.ImageSize != 0 ? std::min<std::uint64_t>(h.ImageSize, left) : left;
    } else {
        // The header's image size says how much to read, when it gives one; rows it leaves out
        // stay black like those of a short file.
        const std::uint64_t wanted =
            h.ImageSize != 0 ? h.ImageSize : layout.FileStride * static_cast<std::uint64_t>(layout.Height);
        layout.PixelBytes = std::min(wanted, left);
    }
    return layout;
}

void ReadBmpRow(ByteSource& source, const BmpLayout& layout, int fileRow, std::vector<std::uint8_t>& buffer,
                TBitmap& row) {
    const std::uint64_t at = layout.FileStride * static_cast<std::uint64_t>(fileRow);
    const std::size_t bytes =
        at >= layout.PixelBytes ? 0 : static_cast<std::size_t>(std::min(layout.FileStride, layout.PixelBytes - at));
    // A row past the data's end is not read at all: its offset may lie beyond the source's size.
    if (!layout.ConvertFields) {
        std::memset(row.Bits(), 0, row.BitsSize());
        if (bytes != 0) source.Read(layout.PixelOffset + at, row.Bits(), bytes);
        return;
    }
    buffer.resize(bytes);
    if (bytes != 0) source.Read(layout.PixelOffset + at, buffer.data(), bytes);
    std::memset(row.Bits(), 0, row.BitsSize());
    ConvertBitFields(buffer.data(), bytes, layout.BitCount, layout.Masks, true, row);
}

void ReadBmp(ByteSource& source, TBitmap& bitmap) {
    if (source.Size() == 0) {
        bitmap.SetSize(0, 0);
        return;
    }
    const BmpLayout layout = ReadBmpLayout(source);
    TBitmap picture(layout.Format);
    picture.SetPalette(layout.Palette);
    picture.SetSize(layout.Width, layout.Height);

    if (layout.Compressed()) {
        ByteWindow window(source, layout.PixelOffset, layout.PixelBytes, WindowBytes);
        DecodeRle(window, layout.Rle4, picture);
    } else if (layout.ConvertFields) {
        ConvertRows(source, layout, picture);
    } else if (layout.TopDown) {
        ReadTopDownRows(source, layout, picture);
    } else {
        // The file's rows are the picture's block: read straight into it.
        source.Read(layout.PixelOffset, picture.Bits(),
                    static_cast<std::size_t>(std::min<std::uint64_t>(layout.PixelBytes, picture.BitsSize())));
    }
    bitmap.Take(std::move(picture));
}

void ReadBmp(const std::uint8_t* data, std::size_t size, TBitmap& bitmap) {
    MemorySource source(data, size);
    ReadBmp(source, bitmap);
}

}  // namespace graphics
