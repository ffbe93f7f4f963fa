/*
 * Checks core::ExifOrientation against small Exif blocks built in memory. Exif assembles a block
 * from a list of entries and can be told to lie about the directory's offset, the entry count or
 * the magic number. The first test reads valid orientations in both byte orders, and the second
 * goes through malformed blocks. The expected results separate two failures: 0 for data that does
 * not start with the Exif name, 1 for an Exif block without a usable orientation.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Encoders.h"
#include "core/ExifOrientation.h"

using spitest::Bytes;

namespace {

struct Entry {
    std::uint16_t Tag, Type;
    std::uint32_t Count, Value;  // a short value in the first two bytes of the value field
};

// An Exif block: name, TIFF header in the byte order, the first directory at directoryOffset
// (normally 8) with its entries (the count field may claim more), then optional trailing bytes.
Bytes Exif(bool little, const std::vector<Entry>& entries, std::uint32_t directoryOffset = 8,
           int claimedEntries = -1, std::uint16_t magic = 42) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](unsigned v) {
        if (little) b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
        else b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
    };
    auto put32 = [&](std::uint32_t v) {
        put16(little ? v & 0xFFFF : v >> 16);
        put16(little ? v >> 16 : v & 0xFFFF);
    };
    b.push_back(little ? 'I' : 'M');
    b.push_back(little ? 'I' : 'M');
    put16(magic);
    put32(directoryOffset);
    // A negative claimedEntries means the true count. A larger claim adds no entries, so the
    // reader has to stop at the block's end and not at the count.
    put16(claimedEntries < 0 ? unsigned(entries.size()) : unsigned(claimedEntries));
    for (const Entry& e : entries) {
        put16(e.Tag), put16(e.Type), put32(e.Count);
        // Type 3 is a short, padded after its two bytes; other types fill the field as one 32-bit
        // number. That is how the case with the orientation as a long gets a well-formed entry of
        // the wrong type.
        if (e.Type == 3) put16(e.Value), put16(0);
        else put32(e.Value);
    }
    put32(0);
    return b;
}

// Entries to put before the orientation, so the reader has to step over others to reach it. Their
// tags are below 0x0112, which keeps the directory in ascending order.
constexpr Entry Make{0x010F, 2, 4, 0x43616D00};
constexpr Entry Width{0x0100, 4, 1, 4000};

}  // namespace

TEST(ExifOrientation, ReadsTheTagInEitherByteOrder) {
    for (const bool little : {true, false})
        for (std::uint32_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE(std::to_string(value) + (little ? " II" : " MM"));
            const Bytes block = Exif(little, {Width, Make, {0x0112, 3, 1, value}});
            EXPECT_EQ(core::ExifOrientation(block.data(), block.size()), int(value));
            // The same value through the shared builder, which other tests can use, so a mistake
            // in one builder shows as a difference between the two checks.
            const Bytes made = spitest::ExifWithOrientation(int(value), little);
            EXPECT_EQ(core::ExifOrientation(made.data(), made.size()), int(value));
        }
}

TEST(ExifOrientation, AnythingOddMeansAsStoredAndNothingIsReadOutOfBounds) {
    // 44 bytes: name 6, header 8, entry count 2, two entries of 12 and the next-directory offset
    // 4. The orientation entry takes bytes 28 to 39, so the cuts of 10 and 12 bytes below leave 34
    // and 32 bytes and both end inside it.
    const Bytes whole = Exif(true, {Make, {0x0112, 3, 1, 6}});
    const struct {
        const char* Name;
        Bytes Block;
        int Expected;
    } cases[] = {
        {"not Exif", {'h', 't', 't', 'p', ':', '/', '/', 'n', 's'}, 0},
        {"name only", {'E', 'x', 'i', 'f', 0, 0}, 1},
        {"no orientation", Exif(true, {Width, Make}), 1},
        {"orientation 0", Exif(false, {{0x0112, 3, 1, 0}}), 1},
        {"orientation 9", Exif(false, {{0x0112, 3, 1, 9}}), 1},
        {"orientation as a long", Exif(true, {{0x0112, 4, 1, 6}}), 1},
        {"orientation with count 0", Exif(true, {{0x0112, 3, 0, 6}}), 1},
        {"byte order unknown", [] { Bytes b = Exif(true, {{0x0112, 3, 1, 6}}); b[6] = b[7] = 'X'; return b; }(), 1},
        {"byte orders mixed", [] { Bytes b = Exif(true, {{0x0112, 3, 1, 6}}); b[7] = 'M'; return b; }(), 1},
        {"not TIFF", Exif(true, {{0x0112, 3, 1, 6}}, 8, -1, 43), 1},
        {"directory past the end", Exif(true, {{0x0112, 3, 1, 6}}, 4000), 1},
        {"directory at 2^32 - 1", Exif(true, {{0x0112, 3, 1, 6}}, 0xFFFFFFFF), 1},
        {"directory inside the header", Exif(true, {{0x0112, 3, 1, 6}}, 2), 1},
        {"more entries claimed than there are", Exif(true, {Make}, 8, 40000), 1},
        {"cut inside the entry", Bytes(whole.begin(), whole.end() - 10), 1},
        {"cut before the entry's value", Bytes(whole.begin(), whole.end() - 12), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy of exactly the block's size, so reading past it shows under the sanitizers.
        const std::vector<std::uint8_t> exact(c.Block.begin(), c.Block.end());
        EXPECT_EQ(core::ExifOrientation(exact.data(), exact.size()), c.Expected);
    }
    // The uncut block does give 6, which shows that the 1 expected for its cut copies comes from
    // the cut alone.
    EXPECT_EQ(core::ExifOrientation(whole.data(), whole.size()), 6);
    EXPECT_EQ(core::ExifOrientation(nullptr, 0), 0);
}
