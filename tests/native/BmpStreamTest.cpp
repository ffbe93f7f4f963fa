// The BMP reader reading from a byte source: big files go straight into the picture's block or
// through a bounded window, and the open dialog's preview reads only the rows it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "base/Exception.h"
#include "graphics/BmpPreview.h"
#include "graphics/BmpReader.h"
#include "graphics/ByteSource.h"
#include "graphics/JpegReader.h"
#include "graphics/JpegWriter.h"

namespace {

using namespace testpics;
using bmpfile::Bmp;
using bmpfile::Bytes;
using bmpfile::Header;

// Bytes in memory, keeping a record of every read; reads from `failFrom` on fail as a file that
// shrank would.
class RecordingSource final : public graphics::ByteSource {
public:
    // The vector is held by reference, so it must outlive the source. The default limit is the
    // largest 64-bit value, which no sum of offset and count can exceed, so such a source does not
    // throw.
    explicit RecordingSource(const Bytes& bytes, std::uint64_t failFrom = ~0ull) : bytes_(bytes), failFrom_(failFrom) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) override {
        EXPECT_LE(offset + count, bytes_.size());
        // A read that ends exactly at the limit still succeeds; one that crosses it fails whole.
        // The throw comes before the record and the copy, so a failed read leaves no entry in
        // `reads` and no bytes in the destination.
        if (offset + count > failFrom_) throw base::Exception("ストリームからの読み込みエラー");
        reads.push_back({offset, dest, count});
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, dest);
    }
    // One successful read. The destination is kept as an address to compare with, not to read
    // through, since the reader's buffer may be gone by the time a test looks.
    struct Read_ {
        std::uint64_t Offset;
        const std::uint8_t* Dest;
        std::size_t Count;
    };
    std::vector<Read_> reads;
    // Adds the counts up without merging overlaps, so a byte read twice counts twice. That is what
    // lets the tests bound how much is read again.
    std::size_t BytesRead() const {
        std::size_t total = 0;
        for (const Read_& r : reads) total += r.Count;
        return total;
    }

private:
    const Bytes& bytes_;
    std::uint64_t failFrom_;
};

// The position in this list is the index stored in the files, and IndexAt gives 0 to 5, so the six
// entries and its modulus of 6 have to change together.
const std::vector<TColor> Table = {K, R, G, B, W, Y};

// An index pattern with no period of the window's size, so windows end in the middle of runs.
unsigned IndexAt(int x, int y) { return static_cast<unsigned>((x * 7 + y * 13 + (x * y) % 5) % 6); }

// Encodes rows bottom first in RLE8: a run of two equal pixels wherever the pattern has one,
// absolute runs of up to 255 pixels for the rest.
Bytes Rle8(int width, int height) {
    // Two kinds of row come out of the pattern. Where y % 5 is 4, pixels 1 to 5, 6 to 10 and so on
    // are equal: row 4 starts 4, 3, 3, 3, 3, 3, 2 and is written as {1,4} {2,3} {2,3} {1,3}. In
    // the other rows no two neighbours are equal, so a row of 1500 becomes five absolute runs of
    // 255 and one of 225.
    Bytes out;
    for (int y = height - 1; y >= 0; --y) {
        int x = 0;
        while (x < width) {
            if (x + 1 < width && IndexAt(x, y) == IndexAt(x + 1, y)) {
                out.insert(out.end(), {2, static_cast<std::uint8_t>(IndexAt(x, y))});
                x += 2;
                continue;
            }
            // The pair test above has just failed for x, and the loop below starts with the same
            // test, so n is at least 1 and each pass moves x on. The loop stops before the next
            // equal pair or at 255, the most a count byte can hold.
            int n = 0;
            while (x + n < width && n < 255 && !(x + n + 1 < width && IndexAt(x + n, y) == IndexAt(x + n + 1, y))) ++n;
            // After a zero byte, the values 0, 1 and 2 are escapes for end of line, end of bitmap
            // and a jump, so a shorter absolute run would be taken for one of them. One pixel goes
            // out as a run of length 1 and the loop looks again from the next.
            if (n < 3) {  // absolute runs hold 3 or more
                out.insert(out.end(), {1, static_cast<std::uint8_t>(IndexAt(x, y))});
                ++x;
                continue;
            }
            out.insert(out.end(), {0, static_cast<std::uint8_t>(n)});
            for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(IndexAt(x + i, y)));
            // Absolute runs are padded to an even number of bytes. A run of 255 takes 2 + 255 + 1
            // = 258 bytes; without the padding the decoder would read the next code one byte off.
            if (n & 1) out.push_back(0);
            x += n;
        }
        // End of line, written after each row, the last one included.
        out.insert(out.end(), {0, 0});
    }
    // End of bitmap, once after all rows.
    out.insert(out.end(), {0, 1});
    return out;
}

// Lists the rows top first, so rows[y][x] belongs to the picture's pixel (x, y). The order in the
// file is chosen later, by the flag passed to `bmpfile::Rows`.
std::vector<std::vector<std::uint32_t>> Values(int width, int height, const std::function<std::uint32_t(int, int)>& v) {
    std::vector<std::vector<std::uint32_t>> rows(height, std::vector<std::uint32_t>(width));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) rows[y][x] = v(x, y);
    return rows;
}

// Masks for red, green and blue, in the order the header stores them: five bits at the top, six in
// the middle, five at the bottom.
const std::array<std::uint32_t, 3> Fields565{0xF800, 0x07E0, 0x001F};

// 5-6-5 colours that survive the conversion exactly: full or empty fields.
std::uint32_t Packed565(int x, int y) {
    // Takes its colour from the same table and pattern as the RLE8 file, so one expectation serves
    // both kinds of file.
    const TColor c = Table[IndexAt(x, y)];
    return bmpfile::PackFields(c, Fields565);
}

// ---- Reading through a window ---------------------------------------------------------------

struct WindowCase {
    // A file and the colour its picture must have at each point. The name also becomes part of the
    // test's name, so it has to be letters, digits or underscores.
    const char* Name;
    Bytes File;
    ColorAt Expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name on a failure
// instead of a dump of the struct's bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.Name; }

class ReadThroughWindowTest : public testing::TestWithParam<WindowCase> {};

// Over a mebibyte of data, so the window refills, cutting runs and rows at arbitrary places.
TEST_P(ReadThroughWindowTest, GivesEveryPixel) {
    // The 5-6-5 files hold 1400 x 900 = 1,260,000 bytes of pixels and the RLE8 file slightly more,
    // against a window of 1,048,576. That limit is no multiple of 1400 (748 rows and 1376 bytes),
    // so a full window cannot hold whole rows only. Smaller pictures would fit in one window and
    // leave the refill untested.
    RecordingSource source(GetParam().File);
    TBitmap bitmap;
    graphics::ReadBmp(source, bitmap);
    EXPECT_TRUE(PixelsAre(bitmap, GetParam().Expected));
    std::size_t largest = 0;
    for (const auto& r : source.reads) largest = std::max(largest, r.Count);
    EXPECT_LE(largest, std::size_t{1} << 20) << "read in pieces of at most the window's size";
    // The 100 spare bytes leave room for header bytes read more than once, but not for a second
    // pass over the pixels.
    EXPECT_LE(source.BytesRead(), GetParam().File.size() + 100) << "the data is read once";
}

std::vector<WindowCase> WindowCases() {
    // Serves all three files: the top-down one has a negative height and its rows written in the
    // opposite order, which cancel out to the same picture.
    const ColorAt fromTable = [](int x, int y) { return Table[IndexAt(x, y)]; };
    return {
        {"Rle8", Bmp(Header{.width = 1500, .height = 800, .bitCount = 8, .compression = 1, .colorsUsed = 6}, Table,
                     Rle8(1500, 800)),
         fromTable},
        {"Fields565BottomUp",
         Bmp(Header{.width = 700, .height = 900, .bitCount = 16, .compression = 3, .masks = Fields565}, {},
             bmpfile::Rows(16, Values(700, 900, Packed565))),
         fromTable},
        {"Fields565TopDown",
         Bmp(Header{.width = 700, .height = -900, .bitCount = 16, .compression = 3, .masks = Fields565}, {},
             bmpfile::Rows(16, Values(700, 900, Packed565), true)),
         fromTable},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, ReadThroughWindowTest, testing::ValuesIn(WindowCases()),
                         [](const testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.Name); });

// ---- Reading straight into the picture ------------------------------------------------------

TEST(ReadBmpSource, BottomUpRowsOfThePicturesLayoutAreReadStraightIntoItsBlock) {
    // A row is 300 x 3 = 900 bytes, already a multiple of four, so there is no padding and the
    // pixel block is 180,000 bytes. The largest value, at (299, 199), still fits in 24 bits.
    const Bytes file = Bmp(Header{.width = 300, .height = 200, .bitCount = 24}, {},
                           bmpfile::Rows(24, Values(300, 200, [](int x, int y) { return x * 3 + y * 70000u; })));
    RecordingSource source(file);
    TBitmap bitmap;
    graphics::ReadBmp(source, bitmap);
    // The pixel read is recognised by its size alone: one read as long as the bitmap's whole
    // block. Reading row by row or in pieces would leave nothing to find, and the assertion below
    // stops the test before the iterator is used.
    const auto pixels = std::find_if(source.reads.begin(), source.reads.end(),
                                     [&](const auto& r) { return r.Count == bitmap.BitsSize(); });
    ASSERT_NE(pixels, source.reads.end());
    // Equal addresses show that the bytes went into the bitmap without a buffer in between; equal
    // contents could not show that.
    EXPECT_EQ(pixels->Dest, bitmap.ConstBits());
    EXPECT_EQ(pixels->Offset, file.size() - bitmap.BitsSize());
    EXPECT_LT(source.BytesRead(), file.size() + 100) << "the headers are read once or twice, the pixels once";
    // 299 * 3 + 199 * 70000 = 0xD49191
    EXPECT_EQ(bitmap.Pixel(299, 199), graphics::MakeColor(0xD4, 0x91, 0x91));
}

struct FailCase {
    const char* Name;
    Bytes File;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.Name; }

class SourceFailsTest : public testing::TestWithParam<FailCase> {};

// A file that shrinks while it is read: the source's failure ends the read, the bitmap stays.
TEST_P(SourceFailsTest, TheSourcesMessageEndsTheReadAndTheBitmapStays) {
    const Bytes& file = GetParam().File;
    // `Size()` still reports the full length while the last ten bytes cannot be read. The failure
    // therefore comes from `Read` during the work, not from a check of the size beforehand.
    RecordingSource source(file, file.size() - 10);
    // Differs from the files in size, so a reader that resized the bitmap before its last read
    // succeeded would be caught by the width, and one that cleared it by the red pixel.
    TBitmap bitmap = MakeBitmap(PixelFormat::pf8bit, 2, 2);
    bitmap.FillRect({0, 0, 1, 1}, R);
    // Stays in place if nothing is thrown, so the comparison below then fails with a readable
    // text.
    std::string message = "(nothing thrown)";
    try {
        graphics::ReadBmp(source, bitmap);
    } catch (const base::Exception& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "ストリームからの読み込みエラー");
    EXPECT_EQ(bitmap.Width(), 2);
    EXPECT_EQ(bitmap.Pixel(0, 0), R);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SourceFailsTest,
    testing::Values(FailCase{"Direct", Bmp(Header{.width = 30, .height = 20}, {}, Bytes(90 * 20))},
                    FailCase{"TopDown", Bmp(Header{.width = 30, .height = -20}, {}, Bytes(90 * 20))},
                    FailCase{"Rle8", Bmp(Header{.width = 300, .height = 200, .bitCount = 8, .compression = 1,
                                                .colorsUsed = 6},
                                         Table, Rle8(300, 200))},
                    FailCase{"Fields565", Bmp(Header{.width = 30, .height = 20, .bitCount = 16, .compression = 3,
                                                     .masks = Fields565},
                                              {}, Bytes(60 * 20))}),
    [](const testing::TestParamInfo<FailCase>& info) { return std::string(info.param.Name); });

// ---- The preview: only the rows it shows ----------------------------------------------------

// Red left, blue right, a green square top left: mirrored, upside down or swapped it differs.
TColor LayoutAt(int x, int y, int width, int height) {
    // Green is tested first because its area lies inside the red half. At 800 x 600 it covers x
    // below 200 and y below 300.
    if (x < width / 4 && y < height / 2) return G;
    return x < width / 2 ? R : B;
}

// Masks, when present, also switch the header to compression 3; without them the file is written
// with compression 0.
struct PreviewCase {
    const char* Name;
    std::uint16_t BitCount;
    bool TopDown;
    std::optional<std::array<std::uint32_t, 3>> Masks;
};

void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.Name; }

class BmpPreviewTest : public testing::TestWithParam<PreviewCase> {};

TEST_P(BmpPreviewTest, ASampleOfTwiceTheShownSizeFromTheRowsItNeeds) {
    const PreviewCase& c = GetParam();
    constexpr int Width = 800, Height = 600;
    // An empty table marks a format without a palette; `value` below and the header's colour count
    // both rely on that.
    const std::vector<TColor> table = c.BitCount <= 8 ? std::vector<TColor>{R, G, B} : std::vector<TColor>{};
    const auto value = [&](int x, int y) -> std::uint32_t {
        const TColor color = LayoutAt(x, y, Width, Height);
        // The palette is asked first, then the masks; what is left is plain 24-bit colour with red
        // in the high byte.
        if (!table.empty()) return bmpfile::IndexIn(table, color);
        if (c.Masks) return bmpfile::PackFields(color, *c.Masks);
        return (graphics::GetR(color) << 16) | (graphics::GetG(color) << 8) | graphics::GetB(color);
    };
    const Bytes file = Bmp(Header{.width = Width, .height = c.TopDown ? -Height : Height, .bitCount = c.BitCount,
                                  .compression = c.Masks ? 3u : 0u,
                                  .colorsUsed = static_cast<std::uint32_t>(table.size()), .masks = c.Masks},
                           table, bmpfile::Rows(c.BitCount, Values(Width, Height, value), c.TopDown));
    RecordingSource source(file);
    TBitmap picture;
    // Shown at 100 x 75 in a 100 x 100 box.
    const graphics::PictureSize full = graphics::ReadBmpPreview(source, 100, 100, picture);
    EXPECT_EQ(full, (graphics::PictureSize{Width, Height}));
    ASSERT_EQ(picture.Width(), 200);
    ASSERT_EQ(picture.Height(), 150);
    // The sample is a quarter of the picture each way, and the layout's edges at 200, 400 and 300
    // are multiples of 4. Each 4 x 4 block is therefore of one colour, and the comparison can be
    // exact whichever pixel of the block is taken.
    EXPECT_TRUE(PixelsAre(picture, [](int x, int y) { return LayoutAt(x, y, 200, 150); }));
    // Rounds a row up to whole 32-bit words: 800 pixels take 2400 bytes at 24 bits and 400 at 4
    // bits. For 24 bits the limit below is 362,000 bytes, while the whole pixel data is 1,440,000.
    const std::size_t stride = (Width * c.BitCount + 31) / 32 * 4;
    EXPECT_LE(source.BytesRead(), 150 * stride + 2000) << "rows it does not show are not read";
}

INSTANTIATE_TEST_SUITE_P(Depths, BmpPreviewTest,
                         testing::Values(PreviewCase{"Rgb24", 24, false, {}}, PreviewCase{"Rgb24TopDown", 24, true, {}},
                                         PreviewCase{"Palette8", 8, false, {}}, PreviewCase{"Palette4", 4, false, {}},
                                         PreviewCase{"Fields565", 16, false, Fields565}),
                         [](const testing::TestParamInfo<PreviewCase>& info) { return std::string(info.param.Name); });

TEST(BmpPreview, SmallAndCompressedPicturesAreReadWhole) {
    // Twice the shown width would be 200, more than the 150 pixels there are, so there is nothing
    // to leave out. A row is 450 bytes padded to 452.
    const Bytes small = Bmp(Header{.width = 150, .height = 100}, {}, Bytes(452 * 100, 0x80));
    // Large enough for a sample, but RLE rows differ in length, so a row cannot be found without
    // decoding those before it.
    const Bytes rle = Bmp(Header{.width = 1500, .height = 800, .bitCount = 8, .compression = 1, .colorsUsed = 6}, Table,
                          Rle8(1500, 800));
    for (const Bytes* file : {&small, &rle}) {
        RecordingSource source(*file);
        TBitmap preview, whole;
        const graphics::PictureSize full = graphics::ReadBmpPreview(source, 100, 100, preview);
        // The overload that reads from memory gives the reference picture.
        graphics::ReadBmp(file->data(), file->size(), whole);
        EXPECT_EQ(full, (graphics::PictureSize{whole.Width(), whole.Height()}));
        ASSERT_EQ(preview.Width(), whole.Width());
        ASSERT_EQ(preview.Height(), whole.Height());
        EXPECT_TRUE(std::equal(preview.ConstBits(), preview.ConstBits() + preview.BitsSize(), whole.ConstBits()));
    }
}

TEST(BmpPreview, FailsAsTheReaderDoesAndLeavesThePictureAlone) {
    Bytes file = Bmp(Header{.width = 800, .height = 600}, {}, Bytes(2400 * 600));
    // Breaks the "BM" signature and leaves the rest of the file as it was, so the signature is the
    // reason for the failure.
    file[0] = 'X';
    RecordingSource source(file);
    TBitmap picture = MakeBitmap(PixelFormat::pf24bit, 3, 3);
    EXPECT_THROW(graphics::ReadBmpPreview(source, 100, 100, picture), base::Exception);
    EXPECT_EQ(picture.Width(), 3);
}

// ---- JPEG previews at a reduced scale -------------------------------------------------------

TEST(JpegPreview, DecodesAtTheSmallestEighthsThatCoverTheShownSize) {
    TBitmap layout(PixelFormat::pf24bit);
    layout.SetSize(640, 480);
    Paint(layout, [](int x, int y) { return LayoutAt(x, y, 640, 480); });
    const std::vector<std::uint8_t> file = graphics::WriteJpeg(layout);
    // The box offered, then the size the decoded picture must have. In the last case the box is
    // larger than the picture, which is then decoded at 8/8 and not enlarged.
    const struct {
        int BoxWidth, BoxHeight, Width, Height;
    } cases[] = {
        {100, 100, 160, 120},  // shown at 100 x 75: 1/8 (80 x 60) falls short, 2/8 covers it
        {80, 80, 80, 60},      // 1/8 is exactly the shown size
        {300, 100, 160, 120},  // the height limits: shown at 134 x 100
        {1000, 1000, 640, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.BoxWidth) + "x" + std::to_string(c.BoxHeight));
        TBitmap picture;
        const graphics::PictureSize full = graphics::ReadJpegPreview(file.data(), file.size(), c.BoxWidth, c.BoxHeight, picture);
        EXPECT_EQ(full, (graphics::PictureSize{640, 480}));
        ASSERT_EQ(picture.Width(), c.Width);
        ASSERT_EQ(picture.Height(), c.Height);
        // JPEG is lossy, so colours are compared with a tolerance of under 40 for each channel,
        // still far less than the distance between pure red, green and blue.
        const auto near = [](TColor a, TColor b) {
            return std::abs(graphics::GetR(a) - graphics::GetR(b)) < 40 &&
                   std::abs(graphics::GetG(a) - graphics::GetG(b)) < 40 &&
                   std::abs(graphics::GetB(a) - graphics::GetB(b)) < 40;
        };
        const int w = c.Width, h = c.Height;
        // The three points lie well inside their areas, where blurring at the edges does not
        // reach. At 160 x 120 they are (20, 30), (20, 90) and (140, 30), with edges at x = 40 and
        // 80 and at y = 60.
        EXPECT_TRUE(near(picture.Pixel(w / 8, h / 4), G));
        EXPECT_TRUE(near(picture.Pixel(w / 8, 3 * h / 4), R));
        EXPECT_TRUE(near(picture.Pixel(7 * w / 8, h / 4), B));
    }
}

}  // namespace
