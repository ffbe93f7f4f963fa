// Writes the GIF fuzz target's seed corpus: small files of each kind the decoder meets (global
// and local maps of several sizes, no map, transparency, interlacing, frames at an offset and
// reaching outside, a 24-bit result, animation, extensions, long LZW runs).
//   GifSeeds FOLDER
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "GifFiles.h"

namespace {

using namespace spitest;

// Fills the pixels row by row with (7x + 3y + xy) % values. With values 4, pixel (2, 1) gives 14 +
// 3 + 2 = 19, so index 3. values must lie in 1..256: zero would divide by zero, and a larger one
// could lose bits in the cast.
GifFrame Frame(int left, int top, int width, int height, unsigned values) {
    GifFrame f;
    f.Left = left, f.Top = top, f.Width = width, f.Height = height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) f.Pixels.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + x * y) % values));
    return f;
}

GifPicture Screen(int width, int height, std::vector<GifColour> global, int background, GifFrame frame) {
    GifPicture p;
    p.Width = width, p.Height = height;
    p.GlobalMap = std::move(global);
    p.Background = background;
    p.Frames.push_back(std::move(frame));
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The number of values goes with the map the frame is shown through: 16 with GifMap(4), 8 with
    // GifMap(3), 2 with GifMap(1).
    GifFrame interlaced = Frame(0, 0, 21, 19, 16);
    interlaced.Interlaced = true;
    GifFrame local = Frame(3, 2, 9, 7, 4);
    local.LocalMap = GifMap(2, 1);
    local.Transparent = 1;
    GifFrame wide = Frame(2, 2, 8, 6, 256);
    wide.LocalMap = GifMap(8, 1);
    // This frame has no map of its own and its screen gets an empty global one. Its indices reach
    // 77 + 24 + 88 = 189 at (11, 8), which a code size of 8 can hold.
    GifFrame stray = Frame(0, 0, 12, 9, 256);
    stray.CodeSize = 8;
    // On its 13 x 11 screen this frame ends at column 17 and row 13, so four columns and two rows
    // fall outside.
    GifFrame outside = Frame(8, 6, 9, 7, 8);
    outside.Interlaced = true;
    // The frame brings ready-made data instead of Pixels. The count 60000 is 300 * 200, so it must
    // change with the size.
    GifFrame runs;
    runs.Width = 300, runs.Height = 200;
    runs.Data = LongRunData(8, 1, 60000);
    GifPicture animated = Screen(16, 12, GifMap(3), 2, Frame(1, 1, 10, 8, 8));
    GifFrame second = Frame(0, 0, 16, 12, 4);
    second.LocalMap = GifMap(2, 1);
    animated.Frames.push_back(second);
    GifPicture extensions = Screen(10, 10, GifMap(1), 0, Frame(0, 0, 10, 10, 2));
    // A NETSCAPE2.0 application extension, then a comment extension. The counts 11, 3 and 3 must
    // equal the bytes that follow them, and a zero ends each extension.
    extensions.BeforeFrames = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0,
                               0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    const Bytes control = ControlExtension(3);
    extensions.BeforeFrames.insert(extensions.BeforeFrames.end(), control.begin(), control.end());
    GifPicture old = Screen(17, 5, GifMap(5), 0, Frame(0, 0, 17, 5, 32));
    old.Gif87 = true;

    const struct {
        const char* Name;
        GifPicture Picture;
    } seeds[] = {
        {"global-1bit", Screen(13, 11, GifMap(1), 0, Frame(0, 0, 13, 11, 2))},
        {"global-8bit", Screen(23, 9, GifMap(8), 5, Frame(0, 0, 23, 9, 256))},
        {"interlaced", Screen(21, 19, GifMap(4), 0, interlaced)},
        {"local-offset-transparent", Screen(16, 12, GifMap(3), 2, local)},
        {"24bit", Screen(12, 10, GifMap(1), 1, wide)},
        {"no-map-stray-values", Screen(12, 9, {}, 0, stray)},
        {"reaching-outside", Screen(13, 11, GifMap(3), 1, outside)},
        {"long-runs", Screen(300, 200, GifMap(1), 0, runs)},
        {"animated", animated},
        {"extensions", extensions},
        {"gif87", old},
    };
    // The folder must already exist, as fopen does not create it. The first failure ends the run,
    // leaving the seeds written before it.
    for (const auto& seed : seeds) {
        const Bytes file = WriteGif(seed.Picture);
        const std::string path = std::string(argv[1]) + "/" + seed.Name + ".gif";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    std::printf("%zu seeds in %s\n", std::size(seeds), argv[1]);
    return 0;
}
