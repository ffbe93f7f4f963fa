// Writes the BMP fuzz target's seed corpus: a few small valid files of each kind the reader
// takes (every header form and depth, bit fields, RLE8/RLE4 with every command, top-down rows).
//   BmpSeeds FOLDER
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BmpBuilder.h"
#include "graphics/Bitmap.h"
#include "graphics/BmpWriter.h"

namespace {

using bmpfile::Bmp;
using bmpfile::Bytes;
using bmpfile::Header;
using bmpfile::Rows;
using graphics::PixelFormat;
using graphics::TColor;

// Set from the command line before the first Save. The folder has to exist already, because fopen
// creates the file but not the directories above it.
std::string folder;
int written = 0;

// Replaces any file of the same name. A failed open or a short write ends the whole program with
// exit code 1, so a partial corpus is not reported as a success.
void Save(const std::string& name, const Bytes& file) {
    const std::string path = folder + "/" + name + ".bmp";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fclose(f);
    ++written;
}

// Four rows of six letters, which main's w and h have to match.
const std::vector<std::string> Picture = {"RBBGWK", "BRKYBG", "GKBRRW", "YWGBKR"};
// The order matters: the RLE streams in main name these entries by number, so 1 is red and 5 is
// yellow. Their headers also give the count as a literal 6, which has to change with this table.
const std::vector<TColor> Table = {graphics::MakeColor(0, 0, 0),     graphics::MakeColor(255, 0, 0),
                                   graphics::MakeColor(0, 255, 0),   graphics::MakeColor(0, 0, 255),
                                   graphics::MakeColor(255, 255, 255), graphics::MakeColor(255, 255, 0)};

std::vector<std::vector<std::uint32_t>> Pixels(int bitCount, const std::array<std::uint32_t, 3>* masks) {
    return bmpfile::Encode(Picture, [&](TColor c) -> std::uint32_t {
        // The mask keeps an index within the depth. At 1 bit, blue's index 3 becomes 1 and white's
        // 4 becomes 0; at 4 and 8 bits all six indices pass unchanged.
        if (bitCount <= 8) return bmpfile::IndexIn(Table, c) & ((1u << bitCount) - 1);
        if (masks) return bmpfile::PackFields(c, *masks);
        if (bitCount == 16) return bmpfile::PackFields(c, {0x7C00, 0x03E0, 0x001F});
        // Blue sits in the low byte, so the value stored low byte first gives the B, G, R order of
        // a 24-bit BMP.
        return (graphics::GetR(c) << 16) | (graphics::GetG(c) << 8) | graphics::GetB(c);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    folder = argv[1];
    const int w = 6, h = 4;

    // What the writer makes, at every depth.
    for (PixelFormat format : {PixelFormat::pf1bit, PixelFormat::pf4bit, PixelFormat::pf8bit, PixelFormat::pf16bit,
                               PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        graphics::TBitmap bitmap(format);
        if (graphics::BitsPerPixel(format) <= 8) {
            std::vector<graphics::RGBQuad> palette;
            for (TColor c : Table)
                palette.push_back({static_cast<std::uint8_t>(graphics::GetB(c)), static_cast<std::uint8_t>(graphics::GetG(c)),
                                   static_cast<std::uint8_t>(graphics::GetR(c)), 0});
            bitmap.SetPalette(palette);
        }
        bitmap.SetSize(w, h);
        // Fills whole rows, including any bytes past the last pixel. The step 37 is odd, so the
        // values (11, 48, 85, ...) run through all 256 before repeating; at 8 bits many are
        // indices beyond the six palette entries.
        for (std::size_t i = 0; i < bitmap.BitsSize(); ++i) bitmap.Bits()[i] = static_cast<std::uint8_t>(i * 37 + 11);
        Save("written" + std::to_string(graphics::BitsPerPixel(format)), graphics::WriteBmp(bitmap));
    }

    // OS/2 core headers: full 3-byte tables.
    for (std::uint16_t bits : {1, 4, 8, 24}) {
        std::vector<TColor> table;
        if (bits <= 8) {
            table = Table;
            // A core header has no field for the number of colours, so the table must have every
            // entry: cut to 2 at 1 bit, filled up to 16 or 256 at 4 and 8 bits.
            table.resize(std::size_t{1} << bits);
        }
        Save("core" + std::to_string(bits),
             Bmp(Header{.size = 12, .width = w, .height = h, .bitCount = bits}, table, Rows(bits, Pixels(bits, nullptr))));
    }

    // Information headers with short tables, top-down rows, and longer headers.
    for (std::uint32_t size : {40u, 108u, 124u}) {
        for (std::uint16_t bits : {4, 8, 24}) {
            // Six entries are fewer than the 16 or 256 the depth allows, so the header must give
            // the count; zero would mean a full table.
            const std::uint32_t used = bits <= 8 ? static_cast<std::uint32_t>(Table.size()) : 0;
            const std::vector<TColor> table = bits <= 8 ? Table : std::vector<TColor>{};
            const std::string name = "info" + std::to_string(size) + "_" + std::to_string(bits);
            Save(name, Bmp(Header{.size = size, .width = w, .height = h, .bitCount = bits, .colorsUsed = used}, table,
                           Rows(bits, Pixels(bits, nullptr))));
            // The negative height declares top-down rows, and the last argument to Rows has to
            // agree with it.
            Save(name + "_topdown", Bmp(Header{.size = size, .width = w, .height = -h, .bitCount = bits, .colorsUsed = used},
                                        table, Rows(bits, Pixels(bits, nullptr), true)));
        }
    }

    // Bit fields: masks after the 40-byte header or inside the longer ones.
    const std::array<std::uint32_t, 3> m565{0xF800, 0x07E0, 0x001F}, m555{0x7C00, 0x03E0, 0x001F},
        mSwapped{0xFF, 0xFF00, 0xFF0000}, m101010{0x3FF00000, 0xFFC00, 0x3FF};
    // The masks are in red, green, blue order and must fit within bits.
    struct Fields {
        const char* name;
        std::uint16_t bits;
        const std::array<std::uint32_t, 3>* masks;
    };
    for (const Fields& f : {Fields{"565", 16, &m565}, Fields{"555", 16, &m555}, Fields{"swapped", 32, &mSwapped},
                            Fields{"101010", 32, &m101010}}) {
        for (std::uint32_t size : {40u, 108u, 124u})
            Save(std::string("fields") + f.name + "_" + std::to_string(size),
                 Bmp(Header{.size = size, .width = w, .height = h, .bitCount = f.bits, .compression = 3, .masks = *f.masks},
                     {}, Rows(f.bits, Pixels(f.bits, f.masks))));
    }

    // RLE: encoded runs, absolute runs with padding, delta, end of line, end of bitmap, a run
    // past the right edge.
    const Bytes rle8{3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 9, 5, 0, 0, 6, 2, 0, 0, 0, 4, 1, 2, 3, 4, 2, 5, 0, 1};
    // Traced: 1, 2, 1, then 3, 4, 5 fill row 0. The delta moves from row 1, column 0 to row 2,
    // column 1, where a run of nine meets only five remaining columns. Row 3 takes five literal
    // pixels, whose three bytes need one of padding.
    const Bytes rle4{3, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 2, 1, 1, 9, 0x45, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1};
    for (std::uint32_t size : {40u, 124u}) {
        // Height stays positive because compressed BMPs are stored bottom-up.
        Save("rle8_" + std::to_string(size),
             Bmp(Header{.size = size, .width = w, .height = h, .bitCount = 8, .compression = 1, .colorsUsed = 6}, Table, rle8));
        Save("rle4_" + std::to_string(size),
             Bmp(Header{.size = size, .width = w, .height = h, .bitCount = 4, .compression = 2, .colorsUsed = 6}, Table, rle4));
    }
    // Here the header also states the compressed length, 32 bytes; the RLE files above leave that
    // field at its default.
    Save("rle8_imagesize", Bmp(Header{.width = w, .height = h, .bitCount = 8, .compression = 1,
                                      .imageSize = static_cast<std::uint32_t>(rle8.size()), .colorsUsed = 6},
                               Table, rle8));

    // A full run gives 45: 6 written, 4 core, 18 info, 12 bit-field and 5 RLE files.
    std::printf("%d seed files in %s\n", written, folder.c_str());
    return 0;
}
