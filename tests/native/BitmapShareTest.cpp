// Bitmaps assigned from one another share one pixel block until one of them writes: whatever
// writes to one of them leaves the other as it was, pixels and palette.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BitmapTestSupport.h"
#include "graphics/BmpReader.h"
#include "graphics/BmpWriter.h"
#include "graphics/DibBlocks.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"
#include "graphics/Stretch.h"

namespace {

using namespace testpics;

// Everything a bitmap shows, deep-copied.
struct Snapshot {
    int Width, Height;
    PixelFormat Format;
    std::vector<RGBQuad> Palette;
    std::vector<std::uint8_t> Bits;
    bool operator==(const Snapshot&) const = default;
};

// Goes through ConstBits because Bits is itself one of the writes under test. The vectors own
// their data, so a snapshot stays valid after the bitmap is written to, resized or given another
// block.
Snapshot Shot(const TBitmap& b) {
    return {b.Width(), b.Height(), b.Format(), b.Palette(),
            std::vector<std::uint8_t>(b.ConstBits(), b.ConstBits() + b.BitsSize())};
}

TBitmap PatternPicture(PixelFormat format) {
    TBitmap picture = MakeBitmap(format, PatternWidth, PatternHeight);
    Paint(picture, [](int x, int y) { return PatternAt(x, y); });
    return picture;
}

// Another picture, of another size, for operations that bring pixels in.
TBitmap Other() {
    // Differs from the 13 x 3 pattern in width and height as well as colours, so taking it over
    // whole cannot leave the target looking as it did.
    TBitmap other = MakeBitmap(PixelFormat::pf24bit, 4, 5);
    other.FillRect({0, 0, 2, 5}, Y);
    other.FillRect({2, 0, 4, 5}, G);
    return other;
}

struct Write {
    const char* Name;
    std::function<void(TBitmap&)> Apply;
};

// An entry has to alter something Snapshot holds, for the 8-bit and the 24-bit pattern alike, or
// the last expectation of the parameterised test fails. CopyRectWithinItself, for instance, puts B
// W R from row 1, columns 5 to 7, over the R B G that starts row 0. SetSizeToTheSameSize qualifies
// because it clears the pixels.
std::vector<Write> Writes() {
    return {
        {"BitsWrittenThrough", [](TBitmap& b) { b.Bits()[0] ^= 0xFF; }},
        {"ScanlineWrittenThrough", [](TBitmap& b) { b.Scanline(1)[2] ^= 0xFF; }},
        {"SetSizeToTheSameSize", [](TBitmap& b) { b.SetSize(b.Width(), b.Height()); }},
        {"SetSizeToAnother", [](TBitmap& b) { b.SetSize(b.Width() + 1, b.Height()); }},
        {"SetPixelFormat",
         [](TBitmap& b) {
             // Picks whichever of the two formats the bitmap does not have, so the call is a real
             // conversion in both runs.
             b.SetPixelFormat(b.Format() == PixelFormat::pf24bit ? PixelFormat::pf8bit : PixelFormat::pf24bit);
         }},
        {"SetPalette", [](TBitmap& b) { b.SetPalette(Quads({Y, G, B, R})); }},
        {"FillRect", [](TBitmap& b) { b.FillRect({1, 0, 4, 2}, Y); }},
        {"CopyRectFromAnother", [](TBitmap& b) { b.CopyRect({0, 0, 3, 2}, Other(), {1, 1, 4, 3}); }},
        {"CopyRectWithinItself", [](TBitmap& b) { b.CopyRect({0, 0, 3, 1}, b, {5, 1, 8, 2}); }},
        {"CopyRectBlackness", [](TBitmap& b) { b.CopyRect({2, 0, 6, 3}, b, {2, 0, 6, 3}, graphics::CopyMode::Blackness); }},
        {"Take", [](TBitmap& b) { b.Take(Other()); }},
        {"AssignAnother", [](TBitmap& b) { b.Assign(Other()); }},
        {"StretchOntoIt", [](TBitmap& b) { graphics::StretchNearest(b, Other()); }},
        {"ReadBmp",
         [](TBitmap& b) {
             const std::vector<std::uint8_t> file = graphics::WriteBmp(Other());
             graphics::ReadBmp(file.data(), file.size(), b);
         }},
        {"ReadJpeg",
         [](TBitmap& b) {
             const std::vector<std::uint8_t> file = graphics::WriteJpeg(Other());
             graphics::ReadJpeg(file.data(), file.size(), b);
         }},
        {"DibFromBlocks",
         [](TBitmap& b) {
             // The BMP file without its 14-byte file header is a header and rows in one block.
             const std::vector<std::uint8_t> file = graphics::WriteBmp(Other());
             // Cutting after 40 bytes works because Other is a 24-bit picture: no colour table
             // stands between its header and its rows.
             const std::vector<std::uint8_t> info(file.begin() + 14, file.begin() + 14 + 40);
             const std::vector<std::uint8_t> bits(file.begin() + 14 + 40, file.end());
             // A fatal assertion needs a function returning void, and it leaves only this lambda:
             // the test body still goes on to its own expectations.
             ASSERT_TRUE(graphics::DibFromBlocks(info.data(), info.size(), bits.data(), bits.size(), b));
         }},
    };
}

struct ShareCase {
    // Held by value, since the list Writes returns is gone by the time the cases run.
    Write Op;
    PixelFormat Format;
    bool WriteToTheCopy;  // else to the bitmap it was assigned from
};

void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.Op.Name; }

class SharedPixelsTest : public testing::TestWithParam<ShareCase> {};

TEST_P(SharedPixelsTest, WritingToOneLeavesTheOtherAsItWas) {
    const ShareCase& c = GetParam();
    TBitmap original = PatternPicture(c.Format);
    TBitmap copy;
    copy.Assign(original);
    // A precondition for the rest: had Assign made a deep copy, the other bitmap would stay
    // unchanged whatever the write did, and the test would prove nothing.
    ASSERT_EQ(copy.ConstBits(), original.ConstBits()) << "assigning shares the pixels";
    TBitmap& written = c.WriteToTheCopy ? copy : original;
    const TBitmap& other = c.WriteToTheCopy ? original : copy;
    const Snapshot before = Shot(other);
    // Kept to see which side moves to a new block. Equal contents alone would also pass if the
    // untouched bitmap had been given a fresh copy.
    const std::uint8_t* otherBits = other.ConstBits();

    c.Op.Apply(written);

    EXPECT_EQ(Shot(other), before);
    EXPECT_EQ(other.ConstBits(), otherBits) << "the bitmap not written keeps its block";
    EXPECT_NE(Shot(written), before) << "the operation changed nothing: it shows nothing here";
}

// Crosses the 16 writes with two formats and both directions, 64 cases in all. Both directions
// matter because the bitmap assigned from must give way just as the copy does.
std::vector<ShareCase> EveryWrite() {
    std::vector<ShareCase> cases;
    for (const Write& op : Writes())
        for (PixelFormat format : {PixelFormat::pf8bit, PixelFormat::pf24bit})
            for (bool toCopy : {true, false}) cases.push_back({op, format, toCopy});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writes, SharedPixelsTest, testing::ValuesIn(EveryWrite()),
                         [](const testing::TestParamInfo<ShareCase>& info) {
                             // Yields names such as FillRect_8bit_ToTheCopy. GoogleTest wants them
                             // unique and made of letters, digits and underscores, which also
                             // binds the Name of a new Write.
                             return std::string(info.param.Op.Name) + "_" + FormatName(info.param.Format) + "_" +
                                    (info.param.WriteToTheCopy ? "ToTheCopy" : "ToTheOriginal");
                         });

TEST(SharedPixels, ThreeSharingBitmapsKeepSharingWhenOneWrites) {
    TBitmap a = PatternPicture(PixelFormat::pf24bit), b, c;
    b.Assign(a);
    // Assigned from b rather than a, so the sharing has to pass along a chain. When b then writes,
    // it must leave alone, without parting the other two.
    c.Assign(b);
    const Snapshot before = Shot(a);
    b.FillRect({0, 0, 2, 2}, W);
    EXPECT_EQ(Shot(a), before);
    EXPECT_EQ(Shot(c), before);
    EXPECT_EQ(a.ConstBits(), c.ConstBits());
    EXPECT_NE(b.ConstBits(), a.ConstBits());
    EXPECT_EQ(b.Pixel(1, 1), W);
}

TEST(SharedPixels, ABitmapLeftAloneOnceSharedWritesInPlace) {
    TBitmap a = PatternPicture(PixelFormat::pf8bit);
    {
        TBitmap b;
        b.Assign(a);
    }  // the other sharer is gone: nothing to copy for
    // Taken after b is destroyed, when a is the sole owner. If b had not given up its share, the
    // fill would move a to a new block and the addresses would differ.
    const std::uint8_t* block = a.ConstBits();
    a.FillRect({0, 0, 1, 1}, W);
    EXPECT_EQ(a.ConstBits(), block);
}

}  // namespace
