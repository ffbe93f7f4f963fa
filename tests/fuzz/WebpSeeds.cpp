// Writes the WebP fuzz target's seed corpus: small files of each kind the decoder meets (lossy,
// lossless, each with and without alpha, a palette picture, one pixel) and animations whose first
// frame lies at an offset on the canvas.
//   WebpSeeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "WebpFiles.h"

namespace {

using spitest::Bytes;
using spitest::EncodeWebp;
using spitest::PatternWebp;

// A picture of four colours, which the lossless encoder keeps as a palette.
spitest::WebpPicture FourColours(int width, int height) {
    spitest::WebpPicture p = PatternWebp(width, height, false);
    for (std::size_t i = 0; i < p.Bgra.size(); i += 4) {
        const std::uint8_t v = static_cast<std::uint8_t>((i / 4 * 7 / 5) % 4 * 80);
        p.Bgra[i] = v, p.Bgra[i + 1] = static_cast<std::uint8_t>(255 - v), p.Bgra[i + 2] = v / 2;
    }
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const Bytes lossy = EncodeWebp(PatternWebp(37, 21, false));
    const Bytes lossyAlpha = EncodeWebp(PatternWebp(37, 21, true));
    const Bytes losslessAlpha = EncodeWebp(PatternWebp(19, 23, true), {true});
    const struct {
        const char* Name;
        Bytes File;
    } seeds[] = {
        {"lossy", lossy},
        {"lossy-alpha", lossyAlpha},
        {"lossy-low-quality", EncodeWebp(PatternWebp(40, 33, false), {false, 10, 2})},
        {"lossless", EncodeWebp(PatternWebp(37, 21, false), {true})},
        {"lossless-alpha", losslessAlpha},
        {"lossless-palette", EncodeWebp(FourColours(30, 17), {true})},
        {"one-pixel", EncodeWebp(PatternWebp(1, 1, true), {true})},
        {"animation", spitest::AnimatedWebp(48, 40, {{lossy, 4, 6}, {losslessAlpha, 20, 10}})},
        {"animation-alpha", spitest::AnimatedWebp(41, 27, {{losslessAlpha, 10, 2}, {lossyAlpha, 0, 0}})},
    };
    for (const auto& seed : seeds) {
        const std::string path = std::string(argv[1]) + "/" + seed.Name + ".webp";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(seed.File.data(), 1, seed.File.size(), f) != seed.File.size()) {
            std::perror(path.c_str());
            return 1;
        }
        std::fclose(f);
    }
    std::printf("%zu seeds in %s\n", sizeof seeds / sizeof seeds[0], argv[1]);
    return 0;
}
