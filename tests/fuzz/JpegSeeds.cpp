// Writes the JPEG preview fuzz target's seed corpus: small files of each kind the preview meets
// (grey, every usual sampling, restart markers, tables made for the picture, progressive,
// arithmetic coding).
//   JpegSeeds FOLDER
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "JpegFiles.h"

namespace {

int Sample(int x, int y, int c) { return static_cast<int>(128 + 100 * std::sin(x / (3.0 + c)) * std::cos(y / 4.0)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const struct {
        const char* Name;
        jpegfiles::Options Options;
    } seeds[] = {
        {"grey", {JCS_GRAYSCALE, JCS_UNKNOWN, 90, 1, 1}},
        {"444", {JCS_RGB, JCS_UNKNOWN, 90, 1, 1}},
        {"422-restart", {JCS_RGB, JCS_UNKNOWN, 75, 2, 1, false, false, false, 1}},
        {"420", {JCS_RGB, JCS_UNKNOWN, 50, 2, 2}},
        {"411-optimized", {JCS_RGB, JCS_UNKNOWN, 100, 4, 1, false, false, true}},
        {"440-restart", {JCS_RGB, JCS_UNKNOWN, 95, 1, 2, false, false, false, 2}},
        {"progressive", {JCS_RGB, JCS_UNKNOWN, 80, 2, 2, true}},
        {"arithmetic", {JCS_RGB, JCS_UNKNOWN, 80, 2, 2, false, true}},
    };
    for (const auto& seed : seeds) {
        const jpegfiles::Bytes file = jpegfiles::Compress(37, 21, seed.Options, Sample);
        const std::string path = std::string(argv[1]) + "/" + seed.Name + ".jpg";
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
