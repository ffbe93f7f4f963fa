#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <unistd.h>

#include "Encoders.h"
#include "GifFiles.h"
#include "MemoryPicture.h"
#include "gif/GifDecoder.h"

#include <gif_lib.h>

using namespace spitest;
using spi::Result;

namespace {

constexpr std::uint32_t White = 0xFFFFFF, Black = 0;

std::uint32_t Rgb(const GifColour& c) { return std::uint32_t(c.Red) << 16 | c.Green << 8 | c.Blue; }



// The entry of a map as the file holds it; entries past it are black.
std::uint32_t Entry(const std::vector<GifColour>& map, int i) {
    return i >= 0 && std::size_t(i) < map.size() ? Rgb(map[std::size_t(i)]) : Black;
}

// Bare screen: the global map's background entry, white without a global map. (Pillow fills
// what the first frame leaves with entry 0 or the transparent one instead.)
std::uint32_t BareScreen(const GifPicture& p) { return p.GlobalMap.empty() ? White : Entry(p.GlobalMap, p.Background); }

bool InFrame(const GifFrame& f, int x, int y) {
    return x >= f.Left && y >= f.Top && x < f.Left + f.Width && y < f.Top + f.Height;
}

// What the screen shows at (x, y): the first frame's pixel through its map (the local one, else
// the global one, else greys), its transparent pixels white; elsewhere bare screen. Pillow shows
// the same frames but for values past the map (greys there, black here) and for a control
// extension without a transparent index after one with (Pillow keeps the earlier index).
std::uint32_t Expected(const GifPicture& p, int x, int y) {
    const GifFrame& f = p.Frames.front();
    if (!InFrame(f, x, y)) return BareScreen(p);
    const int v = f.Pixels[std::size_t(y - f.Top) * f.Width + (x - f.Left)];
    if (f.Transparent == v) return White;
    const std::vector<GifColour>& map = f.LocalMap.empty() ? p.GlobalMap : f.LocalMap;
    return map.empty() ? std::uint32_t(v) * 0x010101u : Entry(map, v);
}

::testing::AssertionResult SamePixels(const GifPicture& p, const MemoryPicture& m) {
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            if (m.Shown(x, y) != Expected(p, x, y))
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") shows " << std::hex
                                                     << m.Shown(x, y) << ", expected " << Expected(p, x, y);
    return ::testing::AssertionSuccess();
}

GifFrame Frame(int left, int top, int width, int height, unsigned values, unsigned seed = 0) {
    GifFrame f;
    f.Left = left, f.Top = top, f.Width = width, f.Height = height;
    f.Pixels.resize(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            f.Pixels[std::size_t(y) * width + x] = static_cast<std::uint8_t>(Sample(unsigned(x), unsigned(y), seed, values - 1));
    return f;
}

GifPicture Screen(int width, int height, std::vector<GifColour> global = {}, int background = 0) {
    GifPicture p;
    p.Width = width, p.Height = height;
    p.GlobalMap = std::move(global);
    p.Background = background;
    return p;
}

GifPicture With(GifPicture p, GifFrame f) {
    p.Frames.push_back(std::move(f));
    return p;
}

struct Case {
    std::string Name;
    GifPicture Picture;
    int BitCount;
    int BareIndex;  // the palette index of bare screen, -1 when none shows
};

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (int bits = 1; bits <= 8; ++bits)
        cases.push_back({"global map of " + std::to_string(bits) + " bits",
                         With(Screen(13, 11, GifMap(bits)), Frame(0, 0, 13, 11, 1u << bits)), 8, -1});
    for (const int height : {1, 2, 3, 4, 5, 8, 9, 17}) {
        GifFrame f = Frame(0, 0, 7, height, 16);
        f.Interlaced = true;
        cases.push_back({"interlaced 7x" + std::to_string(height), With(Screen(7, height, GifMap(4)), f), 8, -1});
    }

    GifFrame local = Frame(0, 0, 13, 11, 32, 1);
    local.LocalMap = GifMap(5, 1);
    cases.push_back({"local map over the global one", With(Screen(13, 11, GifMap(3)), local), 8, -1});
    GifFrame localOnly = Frame(0, 0, 13, 11, 4, 2);
    localOnly.LocalMap = GifMap(2, 1);
    cases.push_back({"local map, no global one", With(Screen(13, 11), localOnly), 8, -1});
    GifFrame partialMap = Frame(0, 0, 13, 11, 5, 3);
    partialMap.LocalMap = GifMap(3, 1);
    partialMap.LocalMap.resize(5);  // written as 8 entries, 5 to 7 black
    cases.push_back({"map padded with black", With(Screen(13, 11), partialMap), 8, -1});

    cases.push_back({"no colour map: greys", With(Screen(13, 11), Frame(0, 0, 13, 11, 256)), 8, -1});
    cases.push_back({"no colour map, frame at an offset", With(Screen(13, 11), Frame(3, 2, 6, 5, 256)), 8, 255});

    GifFrame transparent = Frame(0, 0, 13, 11, 16, 4);
    transparent.Transparent = 3;
    cases.push_back({"transparent index", With(Screen(13, 11, GifMap(4)), transparent), 8, -1});
    GifFrame strayTransparent = Frame(0, 0, 13, 11, 16, 5);
    strayTransparent.CodeSize = 8;
    strayTransparent.Transparent = 9;
    cases.push_back({"pixel values past the map, one transparent", With(Screen(13, 11, GifMap(2)), strayTransparent), 8, -1});

    cases.push_back({"frame at an offset, global map", With(Screen(13, 11, GifMap(3), 5), Frame(2, 3, 5, 4, 8)), 8, 5});
    GifFrame clearBackground = Frame(2, 3, 5, 4, 8);
    clearBackground.Transparent = 5;
    cases.push_back({"frame at an offset, background entry transparent",
                     With(Screen(13, 11, GifMap(3), 5), clearBackground), 8, 255});
    GifFrame localAtOffset = Frame(2, 3, 5, 4, 4, 6);
    localAtOffset.LocalMap = GifMap(2, 1);
    cases.push_back({"local map at an offset: background in a free entry",
                     With(Screen(13, 11, GifMap(3), 2), localAtOffset), 8, 255});
    GifFrame stray = Frame(2, 3, 5, 4, 4, 7);
    stray.LocalMap = GifMap(2, 1);
    stray.CodeSize = 8;
    stray.Pixels[0] = 255, stray.Pixels[1] = 254, stray.Pixels[2] = 4, stray.Pixels[7] = 255;
    cases.push_back({"pixel values on the free entry stay black", With(Screen(13, 11, GifMap(3), 2), stray), 8, 255});
    cases.push_back({"background index past the global map",
                     With(Screen(13, 11, GifMap(2), 200), Frame(2, 3, 5, 4, 4)), 8, 200});

    GifFrame fullLocal = Frame(2, 3, 5, 4, 256, 8);
    fullLocal.LocalMap = GifMap(8, 1);
    cases.push_back({"full local map without the background colour: 24-bit",
                     With(Screen(13, 11, GifMap(1), 1), fullLocal), 24, -1});
    GifFrame fullClear = Frame(2, 3, 5, 4, 256, 9);
    fullClear.Transparent = 7;
    cases.push_back({"full global map, background entry transparent: 24-bit",
                     With(Screen(13, 11, GifMap(8), 7), fullClear), 24, -1});
    GifFrame fullCovering = Frame(0, 0, 13, 11, 256, 10);
    fullCovering.LocalMap = GifMap(8, 1);
    cases.push_back({"full local map without the background colour, covering the screen",
                     With(Screen(13, 11, GifMap(1), 1), fullCovering), 8, -1});

    cases.push_back({"frame reaching outside", With(Screen(13, 11, GifMap(3), 1), Frame(9, 7, 7, 6, 8)), 8, 1});
    GifFrame tallInterlaced = Frame(3, 6, 6, 13, 8, 11);
    tallInterlaced.Interlaced = true;
    cases.push_back({"interlaced frame reaching outside", With(Screen(13, 11, GifMap(3), 1), tallInterlaced), 8, 1});
    cases.push_back({"frame wholly right of the screen", With(Screen(13, 11, GifMap(3), 4), Frame(13, 0, 4, 4, 8)), 8, 4});
    cases.push_back({"frame wholly below the screen", With(Screen(13, 11, GifMap(3), 4), Frame(0, 11, 4, 4, 8)), 8, 4});
    cases.push_back({"frame without width", With(Screen(13, 11, GifMap(3), 4), Frame(2, 2, 0, 3, 8)), 8, 4});

    GifFrame second = Frame(0, 0, 13, 11, 4, 12);
    second.LocalMap = GifMap(2, 1);
    second.Transparent = 0;
    GifPicture animated = With(With(Screen(13, 11, GifMap(3), 2), Frame(1, 1, 10, 9, 8)), second);
    cases.push_back({"animated: the first frame alone", animated, 8, 2});
    GifFrame broken = second;
    broken.Data = {12, 2, 0xFF, 0xFF, 0};
    animated.Frames.back() = broken;
    cases.push_back({"animated, a later frame damaged", animated, 8, 2});

    GifPicture old = With(Screen(13, 11, GifMap(4)), Frame(0, 0, 13, 11, 16));
    old.Gif87 = true;
    cases.push_back({"GIF87a", old, 8, -1});
    GifFrame cancelled = Frame(0, 0, 13, 11, 8);
    cancelled.Control = true;  // without a transparent index, after an extension with one
    GifPicture overridden = With(Screen(13, 11, GifMap(3)), cancelled);
    overridden.BeforeFrames = ControlExtension(2);
    cases.push_back({"the last control extension counts: none transparent", overridden, 8, -1});
    GifFrame replaced = Frame(0, 0, 13, 11, 8);
    replaced.Transparent = 6;
    overridden = With(Screen(13, 11, GifMap(3)), replaced);
    overridden.BeforeFrames = ControlExtension(2);
    cases.push_back({"the last control extension counts: another index", overridden, 8, -1});
    GifPicture extensions = With(Screen(13, 11, GifMap(3)), Frame(0, 0, 13, 11, 8));
    extensions.BeforeFrames = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
                               0x21, 0xFE, 5, 'h', 'e', 'l', 'l', 'o', 2, 'a', 'b', 0};
    cases.push_back({"application and comment extensions", extensions, 8, -1});
    cases.push_back({"1x1", With(Screen(1, 1, GifMap(1)), Frame(0, 0, 1, 1, 2)), 8, -1});
    return cases;
}

// The frame's rows in the order the file holds them.
std::vector<int> FileOrder(const GifFrame& f) {
    if (!f.Interlaced) {
        std::vector<int> rows(std::size_t(f.Height));
        for (int y = 0; y < f.Height; ++y) rows[std::size_t(y)] = y;
        return rows;
    }
    std::vector<int> rows;
    for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
        for (int y = first; y < f.Height; y += step) rows.push_back(y);
    return rows;
}

}  // namespace

TEST(GifDecoder, TheFirstFrameShowsOnItsScreen) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const GifPicture& p = c.Picture;
        const Bytes file = WriteGif(p);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        EXPECT_EQ(m.Format.Width, std::uint32_t(p.Width));
        EXPECT_EQ(m.Format.Height, std::uint32_t(p.Height));
        ASSERT_EQ(m.Format.BitCount, c.BitCount);
        EXPECT_EQ(m.Format.Colours, c.BitCount == 8 ? 256u : 0u);
        EXPECT_EQ(m.Format.XDpi, 0);
        EXPECT_EQ(m.Format.YDpi, 0);
        EXPECT_TRUE(SamePixels(p, m));
        EXPECT_TRUE(m.PaddingIsZero());

        const GifFrame& f = p.Frames.front();
        if (c.BitCount == 8) {
            // The frame's values keep their indices within its map; bare screen has one index.
            const std::vector<GifColour>& map = f.LocalMap.empty() ? p.GlobalMap : f.LocalMap;
            std::size_t entries = map.empty() ? 256 : 2;  // as written: a power of two
            while (entries < map.size()) entries *= 2;
            for (int y = 0; y < p.Height; ++y)
                for (int x = 0; x < p.Width; ++x) {
                    if (!InFrame(f, x, y)) {
                        ASSERT_EQ(int(m.Index(x, y)), c.BareIndex) << x << ", " << y;
                        continue;
                    }
                    const unsigned v = f.Pixels[std::size_t(y - f.Top) * f.Width + (x - f.Left)];
                    if (v < entries) {
                        ASSERT_EQ(m.Index(x, y), v) << x << ", " << y;
                    }
                }
        }

        spi::PictureFormat format;
        ASSERT_EQ(spi::ReadGifFormat(file.data(), file.size(), format), Result::Ok);
        EXPECT_EQ(format.Width, m.Format.Width);
        EXPECT_EQ(format.Height, m.Format.Height);
        EXPECT_EQ(format.BitCount, m.Format.BitCount);
        EXPECT_EQ(format.Colours, m.Format.Colours);
        for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(format.Palette[i], m.Format.Palette[i]) << i;
    }
}

TEST(GifDecoder, OnlyTheGifSignaturesAreAccepted) {
    const Bytes gif = WriteGif(With(Screen(2, 2, GifMap(1)), Frame(0, 0, 2, 2, 2)));
    const auto text = [](const char* s) { return Bytes(s, s + std::char_traits<char>::length(s)); };
    const struct {
        const char* Name;
        Bytes Data;
        bool Gif;
    } cases[] = {
        {"GIF89a", gif, true},
        {"GIF87a alone", text("GIF87a"), true},
        {"GIF88a", text("GIF88a\2\0\2\0\0\0\0"), false},
        {"lower case", text("gif89a\2\0\2\0\0\0\0"), false},
        {"five bytes", text("GIF89"), false},
        {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, false},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(spi::IsGif(c.Data.data(), c.Data.size()), c.Gif);
        MemoryPicture m;
        spi::PictureFormat format;
        const Result expected = c.Gif ? (c.Data.size() > 6 ? Result::Ok : Result::BrokenData) : Result::UnknownFormat;
        EXPECT_EQ(spi::DecodeGif(c.Data.data(), c.Data.size(), m), expected);
        EXPECT_EQ(spi::ReadGifFormat(c.Data.data(), c.Data.size(), format), expected);
        EXPECT_EQ(m.Bits.empty(), expected != Result::Ok);
    }
}

TEST(GifDecoder, CutShortFilesKeepTheRowsReadAndShowBareScreenForTheRest) {
    GifFrame interlaced = Frame(2, 1, 9, 9, 4, 1);
    interlaced.Interlaced = true;
    interlaced.LocalMap = GifMap(2, 1);
    GifFrame wide = Frame(1, 2, 11, 8, 256, 2);
    wide.LocalMap = GifMap(8, 1);
    const GifPicture pictures[] = {
        With(Screen(13, 11, GifMap(4), 3), Frame(0, 0, 13, 11, 16)),
        With(Screen(13, 11, GifMap(4), 3), interlaced),
        With(Screen(13, 11, GifMap(1), 1), wide),  // 24-bit
    };
    for (const GifPicture& p : pictures) {
        const GifFrame& f = p.Frames.front();
        SCOPED_TRACE(f.Interlaced ? "interlaced" : f.LocalMap.size() == 256 ? "24-bit" : "global map");
        const Bytes whole = WriteGif(p);
        const std::vector<int> order = FileOrder(f);
        std::size_t lastRows = 0;
        bool partial = false;
        for (std::size_t size = 0; size <= whole.size(); ++size) {
            SCOPED_TRACE("cut to " + std::to_string(size) + " of " + std::to_string(whole.size()));
            const Bytes file(whole.begin(), whole.begin() + std::ptrdiff_t(size));
            MemoryPicture a(0x00), b(0xFF);
            const Result result = spi::DecodeGif(file.data(), file.size(), a);
            ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), b), result);
            if (result != Result::Ok) {
                ASSERT_EQ(result, size < 6 ? Result::UnknownFormat : Result::BrokenData);
                ASSERT_EQ(lastRows, 0u);  // no shorter file decodes when a longer one is refused
                continue;
            }
            ASSERT_EQ(a.Bits, b.Bits);  // every byte written
            // The rows read, in the file's order, show the frame; the rest bare screen.
            std::size_t rows = 0;
            while (rows < order.size() && [&] {
                for (int x = 0; x < p.Width; ++x)
                    if (a.Shown(x, f.Top + order[rows]) != Expected(p, x, f.Top + order[rows])) return false;
                return true;
            }())
                ++rows;
            ASSERT_GT(rows, 0u);
            ASSERT_GE(rows, lastRows);
            for (int y = 0; y < p.Height; ++y) {
                const bool read = y >= f.Top && std::find(order.begin(), order.begin() + std::ptrdiff_t(rows), y - f.Top) !=
                                                    order.begin() + std::ptrdiff_t(rows);
                for (int x = 0; x < p.Width; ++x)
                    ASSERT_EQ(a.Shown(x, y), read ? Expected(p, x, y) : BareScreen(p)) << x << ", " << y;
            }
            // Without its trailer, or its data's terminator too, the file is whole.
            if (size + 2 >= whole.size()) {
                ASSERT_EQ(rows, order.size());
            }
            partial = partial || rows < order.size();
            lastRows = rows;
        }
        EXPECT_TRUE(partial);
    }
}

TEST(GifDecoder, CutShortFullMapCoveringTheScreenEndsInTheNearestColour) {
    // No entry is free for the background, and no bare screen shows unless the data stops short:
    // the rows it never reached take the entry nearest the background colour.
    GifFrame f = Frame(0, 0, 13, 11, 256, 3);
    f.LocalMap = GifMap(8, 1);
    const GifPicture p = With(Screen(13, 11, GifMap(1), 1), f);
    Bytes file = WriteGif(p);
    file.resize(file.size() - 80);  // about half the data
    MemoryPicture m;
    ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
    ASSERT_EQ(m.Format.BitCount, 8);
    const auto distance = [](std::uint32_t a, std::uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int c = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
            d += c * c;
        }
        return d;
    };
    int nearest = 0;
    for (int i = 1; i < 256; ++i)
        if (distance(Entry(f.LocalMap, i), BareScreen(p)) < distance(Entry(f.LocalMap, nearest), BareScreen(p))) nearest = i;
    for (int x = 0; x < p.Width; ++x) {
        EXPECT_EQ(m.Shown(x, 0), Expected(p, x, 0)) << x;
        EXPECT_EQ(int(m.Index(x, p.Height - 1)), nearest) << x;
    }
}

TEST(GifDecoder, DamagedDataNeverLeavesBytesUnwritten) {
    GifFrame interlaced = Frame(2, 1, 9, 9, 4, 1);
    interlaced.Interlaced = true;
    interlaced.LocalMap = GifMap(2, 1);
    interlaced.Transparent = 1;
    GifFrame wide = Frame(1, 2, 11, 8, 256, 2);
    wide.LocalMap = GifMap(8, 1);
    const std::vector<Bytes> files = {
        WriteGif(With(Screen(9, 7, GifMap(4), 3), Frame(0, 0, 9, 7, 16))),
        WriteGif(With(Screen(13, 11, GifMap(4), 3), interlaced)),
        WriteGif(With(Screen(13, 11, GifMap(1), 1), wide)),
        WriteGif(With(Screen(9, 7), Frame(1, 1, 7, 5, 256))),
    };
    ExpectDamageNeverLeavesBytesUnwritten(
        files, 6, [](const Bytes& file, MemoryPicture& picture) { return spi::DecodeGif(file.data(), file.size(), picture); });
}

TEST(GifDecoder, ScreensTooLargeAreRefusedBeforeAnyMemory) {
    GifFrame wide = Frame(0, 0, 2, 2, 256);
    wide.LocalMap = GifMap(8, 1);
    const struct {
        const char* Name;
        GifPicture Picture;
        Result Expected;
    } cases[] = {
        {"65535 x 65535", With(Screen(65535, 65535, GifMap(1)), Frame(0, 0, 2, 2, 2)), Result::NoMemory},
        {"65501 wide", With(Screen(65501, 1, GifMap(1)), Frame(0, 0, 2, 1, 2)), Result::NoMemory},
        {"65501 high", With(Screen(1, 65501, GifMap(1)), Frame(0, 0, 1, 2, 2)), Result::NoMemory},
        {"no width", With(Screen(0, 10, GifMap(1)), Frame(0, 0, 2, 2, 2)), Result::BrokenData},
        {"no height", With(Screen(10, 0, GifMap(1)), Frame(0, 0, 2, 2, 2)), Result::BrokenData},
        {"8-bit rows beyond 512 MiB", With(Screen(65500, 8200, GifMap(1)), Frame(0, 0, 2, 2, 2)), Result::NoMemory},
        {"24-bit rows beyond 512 MiB", With(Screen(65500, 2800, GifMap(1), 1), wide), Result::NoMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const Bytes file = WriteGif(c.Picture);
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(spi::ReadGifFormat(file.data(), file.size(), format), c.Expected);
        EXPECT_EQ(spi::DecodeGif(file.data(), file.size(), m), c.Expected);
        EXPECT_TRUE(m.Bits.empty());  // the rows were never asked for
    }

    // The widest screen is accepted.
    const GifPicture widest = With(Screen(65500, 1, GifMap(2)), Frame(0, 0, 65500, 1, 4));
    const Bytes file = WriteGif(widest);
    MemoryPicture m;
    ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
    EXPECT_TRUE(SamePixels(widest, m));
}

// The tests are linked with --wrap for these giflib calls: each call of the decoder comes through
// here and is counted. The data blocks handed over measure how much of a frame was decoded; the
// extension calls, how often the records before the frame were read.
std::uint64_t DataBlocksRead = 0, ExtensionCalls = 0;
extern "C" int __real_DGifGetCodeNext(GifFileType* gif, GifByteType** block);
extern "C" int __wrap_DGifGetCodeNext(GifFileType* gif, GifByteType** block) {
    ++DataBlocksRead;
    return __real_DGifGetCodeNext(gif, block);
}
extern "C" int __real_DGifGetExtension(GifFileType* gif, int* code, GifByteType** block);
extern "C" int __wrap_DGifGetExtension(GifFileType* gif, int* code, GifByteType** block) {
    ++ExtensionCalls;
    return __real_DGifGetExtension(gif, code, block);
}
extern "C" int __real_DGifGetExtensionNext(GifFileType* gif, GifByteType** block);
extern "C" int __wrap_DGifGetExtensionNext(GifFileType* gif, GifByteType** block) {
    ++ExtensionCalls;
    return __real_DGifGetExtensionNext(gif, block);
}

namespace {

// The frame's data blocks: 255 bytes each but the last, after the code size byte.
std::uint64_t DataBlocks(const GifFrame& f) { return (f.Data.size() - 1 + 254) / 255; }

}  // namespace

TEST(GifDecoder, FramesFarLargerThanTheScreenCostOnlyWhatShows) {
    {
        // 65,535 wide on a 10 x 10 screen: every row shows, its first ten pixels.
        const GifPicture p = With(Screen(10, 10, GifMap(2), 1), Frame(0, 0, 65535, 10, 4));
        const Bytes file = WriteGif(p);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        EXPECT_EQ(m.Format.Width, 10u);
        EXPECT_EQ(m.Bits.size(), 12u * 10);
        EXPECT_TRUE(SamePixels(p, m));
    }
    {
        // 65,535 x 60,000 on a 10 x 60,000 screen, its data good for some 1,500 rows: rows are
        // read only as far as a few times the screen's pixels pay for, the rest is bare screen.
        GifPicture p = Screen(10, 60000, GifMap(1), 0);
        GifFrame f;
        f.Width = 65535, f.Height = 60000;
        f.Data = LongRunData(8, 1, 100'000'000);
        p.Frames.push_back(f);
        const Bytes file = WriteGif(p);
        MemoryPicture m;
        DataBlocksRead = 0;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        // The budget's pixels lie in the data's first tenth (the runs grow as the table fills):
        // 13 of its 164 blocks are read.
        EXPECT_LE(DataBlocksRead, DataBlocks(f) / 8);
        ASSERT_EQ(m.Format.BitCount, 8);
        int shown = 0;
        while (shown < p.Height && m.Index(0, shown) == 1) ++shown;
        EXPECT_GE(shown, 16);
        EXPECT_LE(std::uint64_t(shown) * 65535, 4ull * 10 * 60000 + (1u << 20));
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) ASSERT_EQ(m.Index(x, y), y < shown ? 1u : 0u) << x << ", " << y;
    }
    {
        // Interlaced, 65,535 x 65,535 on a 10 x 10 screen: its first pass alone is 8,192 rows.
        GifPicture p = Screen(10, 10, GifMap(1), 0);
        GifFrame f;
        f.Width = 65535, f.Height = 65535, f.Interlaced = true;
        f.Data = LongRunData(8, 1, 200'000'000);
        p.Frames.push_back(f);
        const Bytes file = WriteGif(p);
        MemoryPicture m;
        DataBlocksRead = 0;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        for (int y = 0; y < p.Height; ++y)
            for (int x = 0; x < p.Width; ++x) ASSERT_EQ(m.Index(x, y), y % 8 == 0 ? 1u : 0u) << x << ", " << y;
        // Rows 0 and 8 are the first pass's first two: 131,070 pixels, a few of its 318 blocks
        // (7 are read).
        EXPECT_LE(DataBlocksRead, DataBlocks(f) / 20);
    }
}

TEST(GifDecoder, CodeSizesTheLibraryCannotReadAreRefused) {
    for (const std::uint8_t codeSize : {9, 12, 255}) {
        SCOPED_TRACE(int(codeSize));
        GifFrame f = Frame(0, 0, 4, 4, 2);
        f.Data = {codeSize, 2, 0x00, 0x01, 0};
        const Bytes file = WriteGif(With(Screen(4, 4, GifMap(1)), f));
        MemoryPicture m;
        spi::PictureFormat format;
        EXPECT_EQ(spi::ReadGifFormat(file.data(), file.size(), format), Result::BrokenData);
        EXPECT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::BrokenData);
        EXPECT_TRUE(m.Bits.empty());
    }
}

TEST(GifDecoder, TheSmallestCodeSizesAreReadAsGiflibReadsThem) {
    // Code size 0 holds one value and starts with 1-bit codes; 1 holds two. The writer puts the
    // codes at the widths giflib's reader takes them.
    for (const auto& [codeSize, values] : {std::pair{0, 1u}, std::pair{1, 2u}}) {
        SCOPED_TRACE(codeSize);
        GifFrame f = Frame(0, 0, 9, 7, values);
        LzwWriter codes(codeSize);
        codes.Literals(f.Pixels);
        codes.End();
        f.Data = codes.Finish();
        const GifPicture p = With(Screen(9, 7, GifMap(1)), f);
        const Bytes file = WriteGif(p);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) ASSERT_EQ(m.Shown(x, y), Expected(p, x, y)) << x << ", " << y;
    }
}

TEST(GifDecoder, AFrameOfNoDataIsBrokenNotTheNextRecordsBytes) {
    // The data is its terminator alone. Read on past it, the plain-text extension that follows
    // would give a 1 x 1 frame its one pixel: its introducer reads as a block's length, its label
    // as the code of value 1.
    GifFrame empty = Frame(0, 0, 1, 1, 4);
    empty.Data = {2, 0, 0x21, 0x01, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    empty.Data.push_back(20);  // the text, long enough for a block of 33 bytes
    empty.Data.insert(empty.Data.end(), 20, 'a');
    empty.Data.push_back(0);
    const Bytes file = WriteGif(With(Screen(1, 1, GifMap(2)), empty));
    MemoryPicture m;
    EXPECT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::BrokenData);
}

TEST(GifDecoder, ThousandsOfExtensionsBeforeTheFrameAreSkippedQuickly) {
    GifPicture p = With(Screen(13, 11, GifMap(3)), Frame(0, 0, 13, 11, 8));
    for (int i = 0; i < 50000; ++i) {
        const Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
        p.BeforeFrames.insert(p.BeforeFrames.end(), comment.begin(), comment.end());
        if (i % 2 == 0) {
            const Bytes control = ControlExtension(i % 4 == 0 ? std::optional<int>(5) : std::nullopt);
            p.BeforeFrames.insert(p.BeforeFrames.end(), control.begin(), control.end());
        }
    }
    const Bytes file = WriteGif(p);
    MemoryPicture m;
    ExtensionCalls = 0;
    ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
    // Each of the 75,000 extensions read once: its first block and its terminator.
    EXPECT_LE(ExtensionCalls, 2u * 75000);
    EXPECT_TRUE(SamePixels(p, m));  // the last control extension had no transparent index
}

namespace {

// A frame LZW-compressed by giflib's own encoder (the system's libgif), as real files are: long
// strings, a table that fills up and is cleared, codes up to 12 bits wide.
Bytes EncodedByGiflib(int width, int height, int bits, bool interlaced, const std::vector<std::uint8_t>& pixels) {
    Bytes file;
    const auto write = [](GifFileType* gif, const GifByteType* data, int length) {
        auto* out = static_cast<Bytes*>(gif->UserData);
        out->insert(out->end(), data, data + length);
        return length;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&file, write, &error);
    ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < (1 << bits); ++i) map->Colors[i] = GifColorType{GifByteType(i), GifByteType(255 - i), GifByteType(i * 7)};
    EGifPutScreenDesc(gif, width, height, bits, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    // The encoder takes rows in the file's order: the passes' for an interlaced frame.
    std::vector<int> order;
    if (interlaced) {
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < height; y += step) order.push_back(y);
    } else {
        for (int y = 0; y < height; ++y) order.push_back(y);
    }
    for (const int y : order) EGifPutLine(gif, const_cast<GifPixelType*>(&pixels[std::size_t(y) * width]), width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return file;
}

}  // namespace

TEST(GifDecoder, RealLzwDataDecodesToEveryPixel) {
    const struct {
        const char* Name;
        int Width, Height, Bits;
        bool Interlaced;
        std::uint8_t (*Pixel)(int x, int y, unsigned noise);
    } cases[] = {
        // Noise fills the table again and again: clear codes and 12-bit codes.
        {"noise, 8 bits", 613, 97, 8, false, [](int, int, unsigned n) { return std::uint8_t(n >> 24); }},
        // Two values (giflib's encoder writes them with code size 2).
        {"noise, two values", 701, 61, 1, false, [](int, int, unsigned n) { return std::uint8_t(n >> 31); }},
        {"noise, 3 bits, interlaced", 97, 83, 3, true, [](int, int, unsigned n) { return std::uint8_t(n >> 29); }},
        // Flat runs: strings thousands of pixels long, across many rows.
        {"flat", 4000, 50, 8, false, [](int, int, unsigned) { return std::uint8_t(7); }},
        // Strings far longer than a row: each spans hundreds of them.
        {"flat and narrow", 7, 3000, 8, false, [](int, int, unsigned) { return std::uint8_t(200); }},
        {"stripes", 1, 3000, 2, false, [](int, int y, unsigned) { return std::uint8_t(y / 40 % 4); }},
        {"gradient", 1500, 40, 8, true, [](int x, int y, unsigned) { return std::uint8_t((x / 6 + y) & 0xFF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::uint8_t> pixels;
        unsigned noise = 12345;
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x) pixels.push_back(c.Pixel(x, y, noise = noise * 1103515245u + 12345u));
        const Bytes file = EncodedByGiflib(c.Width, c.Height, c.Bits, c.Interlaced, pixels);
        MemoryPicture m;
        ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
        ASSERT_EQ(m.Format.Width, std::uint32_t(c.Width));
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                ASSERT_EQ(m.Index(x, y), pixels[std::size_t(y) * c.Width + x]) << x << ", " << y;
    }
}

// A table that fills up without a clear code following: the decoder goes on with the full table,
// adding no entries, as the format allows, browsers and Pillow read it (giflib refuses it).
// Thousands of codes follow the full table; the rows are the pixels encoded, and Pillow's own.
TEST(GifDecoder, AFullTableWithoutAClearCodeGoesOnAsPillowReadsIt) {
    const int width = 300, height = 200;
    std::vector<std::uint8_t> pixels;
    unsigned noise = 7;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            pixels.push_back(std::uint8_t(x / 3 * 7 + y * 13 + (noise >> 28 < 5 ? noise >> 20 : 0)));
        }
    std::size_t codes = 0;
    GifPicture p;
    p.Width = width;
    p.Height = height;
    p.GlobalMap = GifMap(8);
    p.Frames.push_back(GifFrame{.Width = width, .Height = height, .Pixels = pixels, .Data = DeferredClearData(8, pixels, &codes)});
    ASSERT_GT(codes, 2u * (4096 - 258)) << "the table must fill well before the data ends";
    const Bytes file = WriteGif(p);
    MemoryPicture m;
    ASSERT_EQ(spi::DecodeGif(file.data(), file.size(), m), Result::Ok);
    ASSERT_EQ(m.Format.BitCount, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(m.Index(x, y), pixels[std::size_t(y) * width + x]) << x << ", " << y;

    // Pillow, with the system's Python, as a second opinion on the same file.
    const std::string python = "/usr/bin/python3";
    if (std::system((python + " -c 'import PIL.GifImagePlugin' >/dev/null 2>&1").c_str()) != 0) GTEST_SKIP() << "no Pillow";
    char in[] = "/tmp/trapella-gif-XXXXXX";
    const int fd = mkstemp(in);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(fd);
    const std::string out = std::string(in) + ".idx";
    const std::string script = "import sys; from PIL import Image; im = Image.open(sys.argv[1]); open(sys.argv[2], 'wb').write(im.tobytes())";
    const int status = std::system((python + " -c \"" + script + "\" '" + in + "' '" + out + "'").c_str());
    std::ifstream read(out, std::ios::binary);
    const Bytes theirs{std::istreambuf_iterator<char>(read), {}};
    std::remove(in);
    std::remove(out.c_str());
    ASSERT_EQ(status, 0);
    ASSERT_EQ(theirs.size(), pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) ASSERT_EQ(m.Index(x, y), theirs[std::size_t(y) * width + x]) << x << ", " << y;
}
