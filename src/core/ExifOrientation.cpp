/*
 * Looks for one tag in the first directory of a TIFF structure. ExifOrientation checks the block's
 * name and byte order, then reads through Tiff, whose U16 and U32 don't check bounds: the
 * eight-byte test or a call of Has must come before each read.
 */
#include "core/ExifOrientation.h"

#include <cstring>

namespace core {

namespace {

// The TIFF structure inside the block: offsets are from its first byte, in its byte order.
class Tiff {
public:
    Tiff(const std::uint8_t* data, std::size_t size, bool little) : data_(data), size_(size), little_(little) {}
    // Subtracts rather than adding at and bytes, so the sum can't overflow; the first test keeps
    // the subtraction from going below zero.
    bool Has(std::uint64_t at, std::uint64_t bytes) const { return at <= size_ && bytes <= size_ - at; }
    std::uint16_t U16(std::uint64_t at) const {
        const std::uint8_t* p = data_ + at;
        return static_cast<std::uint16_t>(little_ ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
    }
    std::uint32_t U32(std::uint64_t at) const {
        const std::uint32_t a = U16(at), b = U16(at + 2);
        return little_ ? a | b << 16 : a << 16 | b;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool little_;
};

constexpr std::uint8_t ExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint16_t ShortType = 3;

}  // namespace

int ExifOrientation(const std::uint8_t* payload, std::size_t size) {
    if (!payload || size < sizeof ExifName || std::memcmp(payload, ExifName, sizeof ExifName) != 0) return 0;
    const std::uint8_t* data = payload + sizeof ExifName;
    size -= sizeof ExifName;
    // The name has matched, so failures from here on give 1 instead of 0. Eight bytes hold the
    // byte order, the 42 and the directory's offset.
    if (size < 8) return 1;
    bool little;
    if (data[0] == 'I' && data[1] == 'I')
        little = true;
    else if (data[0] == 'M' && data[1] == 'M')
        little = false;
    else
        return 1;
    const Tiff tiff(data, size, little);
    if (tiff.U16(2) != 42) return 1;
    const std::uint64_t directory = tiff.U32(4);
    if (directory < 8 || !tiff.Has(directory, 2)) return 1;
    const unsigned entries = tiff.U16(directory);
    for (unsigned i = 0; i < entries; ++i) {
        // Entries of 12 bytes follow the two-byte count; with the directory at 8, entry 1 starts
        // at 22.
        const std::uint64_t entry = directory + 2 + 12ull * i;
        // Checked entry by entry, so a tag that comes before the cut in a truncated directory
        // still counts.
        if (!tiff.Has(entry, 12)) return 1;
        if (tiff.U16(entry) != OrientationTag) continue;
        if (tiff.U16(entry + 2) != ShortType || tiff.U32(entry + 4) < 1) return 1;
        const int value = tiff.U16(entry + 8);  // a single short sits at the start of the value field
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

}  // namespace core
