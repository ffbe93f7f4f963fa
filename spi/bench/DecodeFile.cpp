// Decodes one picture file with a bundled plug-in's decoder, as the plug-in does (the whole file
// in memory, the rows into one block), and prints the best time of several runs beside a floor:
// one copy of the decoded picture's bytes. For comparisons with other decoders on files made
// elsewhere (spi/bench/compare.sh).
//   trapella_spi_decode_file gif|webp|png|jpeg FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BlockSink.h"
#include "common/Picture.h"
#include "gif/GifDecoder.h"
#include "jpeg/JpegDecoder.h"
#include "png/PngDecoder.h"
#include "webp/WebpDecoder.h"

namespace {

using spibench::Block;

using Decode = spi::Result (*)(const std::uint8_t*, std::size_t, spi::PictureSink&);

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s gif|webp|png|jpeg FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const Decode decode = kind == "gif"    ? spi::DecodeGif
                          : kind == "webp" ? spi::DecodeWebp
                          : kind == "png"  ? spi::DecodePng
                          : kind == "jpeg" ? spi::DecodeJpeg
                                           : nullptr;
    if (!decode) {
        std::fprintf(stderr, "%s: no decoder for %s\n", argv[0], argv[1]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;

    double best = 1e300, floor = 1e300;
    spi::PictureFormat format;
    for (int i = 0; i < runs; ++i) {
        Block block;
        const auto start = std::chrono::steady_clock::now();
        const spi::Result result = decode(file.data(), file.size(), block);
        best = std::min(best, Milliseconds(std::chrono::steady_clock::now() - start));
        if (result != spi::Result::Ok) {
            std::fprintf(stderr, "%s: %s does not decode (%d)\n", argv[0], argv[2], static_cast<int>(result));
            return 1;
        }
        format = block.Format;
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[format.Bytes()]);
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(copy.get(), block.Bytes.get(), format.Bytes());
        floor = std::min(floor, Milliseconds(std::chrono::steady_clock::now() - copyStart));
    }
    std::printf("%s %ux%u %u-bit: decode %.1f ms, copy of its %.1f MB (floor) %.1f ms\n", argv[2], format.Width,
                format.Height, format.BitCount, best, format.Bytes() / 1e6, floor);
}
