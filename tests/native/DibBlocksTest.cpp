/*
 * Builds bitmaps in memory as two blocks, a header with its colour table and the pixel rows, and
 * passes them to graphics::DibFromBlocks. Info writes a header that tests then patch field by
 * field, and Decode runs the conversion on a bitmap that already holds a picture, so a refusal can
 * be checked for side effects. The tests cover row order, formats and palettes, colour masks,
 * refused input, and whether rows are taken over or copied.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/DibBlocks.h"

using graphics::PixelFormat;
using graphics::TBitmap;

namespace {

// Stores the value low byte first whatever the host's byte order: 0xF800 becomes 00 F8 00 00. The
// four bytes must already exist, since indexing does not grow the vector.
void Put32(std::vector<std::uint8_t>& b, size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void Put16(std::vector<std::uint8_t>& b, size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

// A decoder's information block: a 40-byte header, optional masks, then the colour table.
std::vector<std::uint8_t> Info(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression = 0,
                               std::uint32_t colorsUsed = 0, size_t tableEntries = 0) {
    // The masks take 12 bytes with compression 3 only, so the colour table starts at 40 or at 52.
    // tableEntries is the number of entries really present, while colorsUsed is the number the
    // header claims; a test can make the two disagree.
    std::vector<std::uint8_t> info(40 + (compression == 3 ? 12 : 0) + 4 * tableEntries, 0);
    Put32(info, 0, 40);
    Put32(info, 4, static_cast<std::uint32_t>(width));
    // A negative height keeps its two's complement bits, so -2 is stored as FE FF FF FF and marks
    // rows stored from the top down.
    Put32(info, 8, static_cast<std::uint32_t>(height));
    Put16(info, 12, 1);
    Put16(info, 14, static_cast<std::uint16_t>(bits));
    Put32(info, 16, compression);
    Put32(info, 32, colorsUsed);
    return info;
}

struct Result {
    bool Accepted;
    TBitmap Bitmap;
};

Result Decode(const std::vector<std::uint8_t>& info, const std::vector<std::uint8_t>& bits) {
    Result r{false, TBitmap(PixelFormat::pf24bit)};
    r.Bitmap.SetSize(3, 3);  // what was shown before
    r.Accepted = graphics::DibFromBlocks(info.data(), info.size(), bits.data(), bits.size(), r.Bitmap);
    return r;
}

}  // namespace

TEST(DibFromBlocks, BottomUpAndTopDownRowsLandTheRightWayUp) {
    // 2×2 at 24 bits, rows padded to 8 bytes: the first row in the block is red, the second blue.
    std::vector<std::uint8_t> bits(16, 0);
    // Pixels are stored blue, green, red, so bytes 2 and 5 are the reds of the first row. Its 6
    // bytes are padded to 8, which puts the blues of the second row at 8 and 11.
    bits[2] = 255, bits[5] = 255;           // first block row: red, red
    bits[8] = 255, bits[11] = 255;          // second block row: blue, blue
    const Result up = Decode(Info(2, 2, 24), bits);
    ASSERT_TRUE(up.Accepted);
    EXPECT_EQ(up.Bitmap.Pixel(0, 1), graphics::MakeColor(255, 0, 0));  // the first block row is the bottom
    EXPECT_EQ(up.Bitmap.Pixel(1, 0), graphics::MakeColor(0, 0, 255));
    // The same bytes with a negative height: the first stored row is now the top one, and the
    // bitmap reports the height as 2.
    const Result down = Decode(Info(2, -2, 24), bits);
    ASSERT_TRUE(down.Accepted);
    EXPECT_EQ(down.Bitmap.Pixel(0, 0), graphics::MakeColor(255, 0, 0));
    EXPECT_EQ(down.Bitmap.Height(), 2);
}

TEST(DibFromBlocks, KeepsThePicturesOwnFormatAndPalette) {
    std::vector<std::uint8_t> info = Info(3, 1, 8, 0, 2, 2);
    // Table entries are blue, green, red and a spare byte, four in all, so entry 0 has its red at
    // 42 and entry 1 its green at 45.
    info[40 + 2] = 255;  // entry 0: red
    info[44 + 1] = 255;  // entry 1: green
    const std::vector<std::uint8_t> bits = {1, 0, 1, 0};
    const Result r = Decode(info, bits);
    ASSERT_TRUE(r.Accepted);
    EXPECT_EQ(r.Bitmap.Format(), PixelFormat::pf8bit);
    // The palette keeps the two entries given and is not filled up to the 256 that 8 bits can
    // index.
    ASSERT_EQ(r.Bitmap.Palette().size(), 2u);
    EXPECT_EQ(r.Bitmap.Pixel(0, 0), graphics::MakeColor(0, 255, 0));
    EXPECT_EQ(r.Bitmap.Pixel(1, 0), graphics::MakeColor(255, 0, 0));
}

TEST(DibFromBlocks, ReadsBitFieldsAndTheCoreHeader) {
    std::vector<std::uint8_t> info = Info(1, 1, 16, 3);
    // Behind a 40-byte header the red, green and blue masks follow directly, at 40, 44 and 48.
    Put32(info, 40, 0xF800);  // 5-6-5
    Put32(info, 44, 0x07E0);
    Put32(info, 48, 0x001F);
    const Result fields = Decode(info, {0x1F, 0xF8, 0, 0});  // red 31, blue 31
    ASSERT_TRUE(fields.Accepted);
    // The bytes 1F F8 form 0xF81F. A five-bit 31 has to widen to the full 255; shifting it left by
    // three would give only 248.
    EXPECT_EQ(fields.Bitmap.Pixel(0, 0), graphics::MakeColor(255, 0, 255));

    // The 12-byte core header has 16-bit width, height, planes and bit count at 4, 6, 8 and 10, so
    // Info cannot build it.
    std::vector<std::uint8_t> core(12, 0);
    Put32(core, 0, 12);
    Put16(core, 4, 1);
    Put16(core, 6, 1);
    Put16(core, 8, 1);
    Put16(core, 10, 24);
    const Result old = Decode(core, {10, 20, 30, 0});
    ASSERT_TRUE(old.Accepted);
    EXPECT_EQ(old.Bitmap.Pixel(0, 0), graphics::MakeColor(30, 20, 10));
}

TEST(DibFromBlocks, RefusesHostileResultsAndLeavesTheBitmapAlone) {
    const std::vector<std::uint8_t> rows(64, 0);
    // Takes the block by value, so each case patches its own copy. The planes field at 12 needs
    // the narrow write, as four bytes would also overwrite the bit count at 14.
    const auto withField = [](std::vector<std::uint8_t> info, size_t at, std::uint32_t value, bool wide = true) {
        if (wide) Put32(info, at, value);
        else Put16(info, at, static_cast<std::uint16_t>(value));
        return info;
    };
    // The limits are met closely. A 1-bit row of 70000 pixels takes 8752 bytes and gets 9000, and
    // 70000 rows of 4 bytes get exactly 280000, so neither lacks pixels. Four rows of 12 bytes
    // need 48 and get 47. 65000 × 65000 × 4 is 16,900,000,000, more than 32 bits hold.
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Info;
        std::vector<std::uint8_t> Bits;
    } cases[] = {
        {"header size 0", withField(Info(2, 2, 24), 0, 0), rows},
        {"header size 13", withField(Info(2, 2, 24), 0, 13), rows},
        {"header size 39", withField(Info(2, 2, 24), 0, 39), rows},
        {"header beyond the block", withField(Info(2, 2, 24), 0, 124), rows},
        {"block shorter than a header", [] { auto i = Info(2, 2, 24); i.resize(20); return i; }(), rows},
        {"two planes", withField(Info(2, 2, 24), 12, 2, false), rows},
        {"7 bits", Info(2, 2, 7), rows},
        {"RLE", Info(2, 2, 8, 1, 0, 256), rows},
        {"unknown compression", Info(2, 2, 24, 5), rows},
        {"bit fields at 24 bits", Info(2, 2, 24, 3), rows},
        {"zero width", Info(0, 2, 24), rows},
        {"zero height", Info(2, 0, 24), rows},
        {"width 70000", Info(70000, 1, 1), std::vector<std::uint8_t>(9000, 0)},
        {"height -70000", Info(1, -70000, 1), std::vector<std::uint8_t>(280000, 0)},
        {"lowest height", Info(1, INT32_MIN, 1), rows},
        {"negative width", Info(-2, 2, 24), rows},
        {"colour table beyond the block", Info(2, 2, 8, 0, 300, 256), rows},
        {"implied table missing", Info(2, 2, 8), rows},
        {"pixels short of stride × height", Info(4, 4, 24), std::vector<std::uint8_t>(47, 0)},
        {"size overflowing 32 bits", Info(65000, 65000, 32), rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Result r = Decode(c.Info, c.Bits);
        EXPECT_FALSE(r.Accepted);
        // None of the refused cases is 3 wide, so this width can only be the one Decode set before
        // the call.
        EXPECT_EQ(r.Bitmap.Width(), 3);
        EXPECT_EQ(r.Bitmap.Format(), PixelFormat::pf24bit);
    }
    TBitmap untouched;
    EXPECT_FALSE(graphics::DibFromBlocks(nullptr, 0, rows.data(), rows.size(), untouched));
    const std::vector<std::uint8_t> info = Info(1, 1, 24);
    EXPECT_FALSE(graphics::DibFromBlocks(info.data(), info.size(), nullptr, 0, untouched));
}

// Rows already in the bitmap's layout become the bitmap's memory; the others are copied and the
// block stays the caller's. A taken-over block is released once, when its last bitmap lets go.
TEST(DibFromBlocks, TakesOverRowsInItsOwnLayoutInsteadOfCopyingThem) {
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Info;
        bool Adopted;
    } cases[] = {
        {"bottom-up 24-bit", Info(2, 2, 24), true},
        {"bottom-up 8-bit", Info(2, 2, 8, 0, 2, 2), true},
        {"top-down", Info(2, -2, 24), false},
        {"bit fields to convert", [] {
             // Red sits in the low byte here, the reverse of the bitmap's own 32-bit order, so the
             // pixels cannot be used as they stand.
             std::vector<std::uint8_t> info = Info(2, 2, 32, 3);
             Put32(info, 40, 0xFF);
             Put32(info, 44, 0xFF00);
             Put32(info, 48, 0xFF0000);
             return info;
         }(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> bits(16, 0x40);
        // Both variables are declared outside the inner scope because the release callback refers
        // to the counter and may run as late as the destruction of the last bitmap.
        int releases = 0;
        bool adopted = false;
        {
            TBitmap bitmap(PixelFormat::pf24bit);
            ASSERT_TRUE(graphics::DibFromBlocks(c.Info.data(), c.Info.size(), bits.data(), bits.size(), bitmap,
                                                [&] { ++releases; }, adopted));
            EXPECT_EQ(adopted, c.Adopted);
            EXPECT_EQ(bitmap.ConstBits() == bits.data(), c.Adopted);
            TBitmap copy;
            copy.Assign(bitmap);  // shares the block
            // The fill has to give this bitmap memory of its own first. Written in place, it would
            // change bits[0] and the picture in the copy, which also still holds the block and so
            // keeps the release count at 0.
            bitmap.FillRect({0, 0, 2, 2}, graphics::MakeColor(1, 2, 3));  // writing unshares
            EXPECT_EQ(releases, 0);
            EXPECT_EQ(bits[0], 0x40);  // the copy still reads the block
        }
        EXPECT_EQ(releases, c.Adopted ? 1 : 0);
    }
}
