// The readers keep ByteSource's contract: no read starts past the source's end or runs over it,
// a cut-short file included (a file source may check it, and a shrunk file must not be read
// where it never was).
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "BitmapTestSupport.h"
#include "BmpBuilder.h"
#include "base/Exception.h"
#include "graphics/BmpLayout.h"
#include "graphics/BmpPreview.h"
#include "graphics/BmpReader.h"
#include "graphics/ByteSource.h"

namespace {

using namespace testpics;
using bmpfile::Bmp;
using bmpfile::Bytes;
using bmpfile::Header;

// Bytes in memory that fail the test on every read the contract does not allow, and count
// the reads made.
class ContractSource final : public graphics::ByteSource {
public:
    explicit ContractSource(const Bytes& bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::uint8_t* dest, std::size_t count) override {
        ++Reads;
        if (offset > bytes_.size() || count > bytes_.size() - offset) {
            ADD_FAILURE() << "read of " << count << " bytes at " << offset << " from a source of " << bytes_.size();
            std::memset(dest, 0, count);
            return;
        }
        if (count != 0) std::memcpy(dest, bytes_.data() + offset, count);
    }
    int Reads = 0;

private:
    const Bytes& bytes_;
};

constexpr int Width = 40, Height = 30;
const std::array<std::uint32_t, 3> Fields565{0xF800, 0x07E0, 0x001F};

// Red left, blue right: the rows a cut-short file still holds are told apart from black ones.
TColor ColorAt(int x, int) { return x < Width / 2 ? R : B; }

struct FileCase {
    const char* Name;
    std::uint16_t BitCount;
    bool TopDown;
    std::optional<std::array<std::uint32_t, 3>> Masks;
};

const FileCase FileCases[] = {
    {"24-bit bottom-up", 24, false, {}},
    {"24-bit top-down", 24, true, {}},
    {"8-bit palette", 8, false, {}},
    {"5-6-5 bit fields", 16, false, Fields565},
    {"5-6-5 bit fields top-down", 16, true, Fields565},
};

Bytes FileOf(const FileCase& c) {
    const std::vector<TColor> table = c.BitCount <= 8 ? std::vector<TColor>{K, R, B} : std::vector<TColor>{};
    std::vector<std::vector<std::uint32_t>> rows(Height, std::vector<std::uint32_t>(Width));
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const TColor color = ColorAt(x, y);
            rows[y][x] = !table.empty() ? bmpfile::IndexIn(table, color)
                         : c.Masks      ? bmpfile::PackFields(color, *c.Masks)
                                        : static_cast<std::uint32_t>((graphics::GetR(color) << 16) | graphics::GetB(color));
        }
    return Bmp(Header{.width = Width, .height = c.TopDown ? -Height : Height, .bitCount = c.BitCount,
                      .compression = c.Masks ? 3u : 0u, .colorsUsed = static_cast<std::uint32_t>(table.size()),
                      .masks = c.Masks},
               table, bmpfile::Rows(c.BitCount, rows, c.TopDown));
}

}  // namespace

TEST(ByteSourceContract, ARowPastTheDataIsNotReadAtAll) {
    for (const FileCase& c : FileCases) {
        SCOPED_TRACE(c.Name);
        Bytes file = FileOf(c);
        ContractSource whole(file);
        const graphics::BmpLayout layout = graphics::ReadBmpLayout(whole);
        // Cut in the middle of the file's row 10: rows 11 on start past the end.
        file.resize(static_cast<std::size_t>(layout.PixelOffset + layout.FileStride * 10 + layout.FileStride / 2));
        ContractSource cut(file);
        const graphics::BmpLayout cutLayout = graphics::ReadBmpLayout(cut);
        TBitmap row(cutLayout.Format);
        row.SetPalette(cutLayout.Palette);
        row.SetSize(Width, 1);
        std::vector<std::uint8_t> buffer;

        graphics::ReadBmpRow(cut, cutLayout, 9, buffer, row);
        EXPECT_EQ(row.Pixel(Width - 1, 0), B) << "a whole row is read";
        graphics::ReadBmpRow(cut, cutLayout, 10, buffer, row);
        EXPECT_EQ(row.Pixel(0, 0), R) << "the part of a cut row that is there is read";
        EXPECT_EQ(row.Pixel(Width - 1, 0), K) << "and the rest is black";

        const int readsBefore = cut.Reads;
        for (int fileRow : {11, Height - 1}) {
            graphics::ReadBmpRow(cut, cutLayout, fileRow, buffer, row);
            EXPECT_EQ(row.Pixel(0, 0), K);
            EXPECT_EQ(row.Pixel(Width - 1, 0), K);
        }
        EXPECT_EQ(cut.Reads, readsBefore);
    }
}

// Every length a file may be cut to, through the whole read and the preview's row by row read:
// a failure is the reader's message, never a read out of bounds.
TEST(ByteSourceContract, NoReadGoesPastTheEndOfACutShortFile) {
    for (const FileCase& c : FileCases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = FileOf(c);
        for (std::size_t length = 0; length <= file.size(); ++length) {
            SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
            const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            ContractSource source(cut);
            TBitmap picture, preview;
            try {
                graphics::ReadBmp(source, picture);
            } catch (const base::Exception&) {
            }
            try {
                // Shown at 5 x 4: a sample of 10 x 8 rows, read one at a time.
                graphics::ReadBmpPreview(source, 5, 5, preview);
            } catch (const base::Exception&) {
            }
        }
    }
}
