#pragma once
// The information header of a device-independent bitmap, as BMP files and decoders' results carry
// it, and the checks of its fields that every reader of one makes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/Bitmap.h"

namespace graphics {

constexpr std::uint32_t DibRgb = 0, DibRle8 = 1, DibRle4 = 2, DibBitFields = 3;
constexpr std::uint32_t CoreHeaderSize = 12, InfoHeaderSize = 40;
// Header sizes from this on carry the three colour masks at bytes 40, 44 and 48.
constexpr std::uint32_t HeaderWithMasksSize = 52;

struct DibHeader {
    std::uint32_t Size = 0;
    std::int64_t Width = 0, Height = 0;  // height negative: rows top-down
    unsigned Planes = 0, BitCount = 0;
    std::uint32_t Compression = DibRgb;
    std::uint32_t ImageSize = 0;
    std::uint32_t ColorsUsed = 0;
    std::size_t EntrySize = 4;              // a colour-table entry: 3 bytes after the OS/2 core header
    std::array<std::uint32_t, 3> Masks{};  // red, green, blue at bytes 40..51, when given
};

// The header's fields from its first `count` bytes (at least the 4 of its size): the OS/2 core
// header's when its size is 12, else the Windows information header's, whose fields past `count`
// read as zero; the masks are read when all 12 of their bytes are there.
DibHeader ParseDibHeader(const std::uint8_t* bytes, std::size_t count);

// What a reader accepts beyond the rules every reader keeps (header size 12 or from 40 on, one
// plane, 1/4/8/16/24/32 bits, no compression or bit fields at 16 and 32 bits, width from 1,
// height not 0, sides within TBitmap::MaxSide).
struct DibRules {
    // RLE8 at 8 bits and RLE4 at 4 bits, bottom-up only.
    bool RunLengths = false;
    // Bit fields behind a header of 41 to 51 bytes, masks read from its bytes 40 to 51 all the
    // same (a file's masks lie inside a header of 52 bytes or more, or right after one of 40).
    bool MasksPastShortHeader = false;
    // A colour table at 16, 24 and 32 bits when the header counts colours used (palette displays
    // realise it); otherwise only 1, 4 and 8 bits have one.
    bool TrueColourTable = false;
    // At most as many palette entries as the bit count can index; otherwise up to 256.
    bool PaletteWithinDepth = false;
};

// The rules of a BMP file and those of a decoder's result.
constexpr DibRules FileRules{.RunLengths = true, .TrueColourTable = true, .PaletteWithinDepth = true};
constexpr DibRules DecoderRules{.MasksPastShortHeader = true};

enum class DibCheck { Valid, Invalid, TooLarge };

// 12 (the OS/2 core header) or 40 and more (the Windows information header and its successors).
constexpr bool ValidDibHeaderSize(std::uint32_t size) { return size == CoreHeaderSize || size >= InfoHeaderSize; }

// Invalid when a field breaks the rules; TooLarge when only a side is more than a picture may have.
DibCheck CheckDibHeader(const DibHeader& header, const DibRules& rules);

// The colour-table entries the header announces: the colours used, or every index of 1, 4 and 8
// bits when that is 0.
std::uint64_t ColorTableEntries(const DibHeader& header, const DibRules& rules);
// How many of them make the picture's palette.
std::size_t PaletteSize(const DibHeader& header, const DibRules& rules);

// One row of the header's pixels, padded to 4 bytes.
std::uint64_t DibStride(const DibHeader& header);

// Bit fields other than the picture's own 5-5-5 at 16 and 8-8-8 at 32 bits: converted to 32-bit
// pixels.
bool ConvertsBitFields(const DibHeader& header);

// The picture's pixel format: the header's bit count, 32 bits for converted bit fields.
PixelFormat PictureFormat(const DibHeader& header);

}  // namespace graphics
