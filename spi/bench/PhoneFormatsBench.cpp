// An AVIF or HEIF file three ways, best of several runs each: through the plug-in's decoder (as
// travif.spi or trheif.spi decodes it: the whole file in memory, the rows into one block), through
// the library's own decode to 8-bit R, G, B alone, and a plain read of the file (the floor).
//   trapella_phone_formats_bench FILE [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <avif/avif.h>
#include <libheif/heif.h>

#include "avif/AvifDecoder.h"
#include "BlockSink.h"
#include "common/Picture.h"
#include "heif/HeifDecoder.h"

namespace {

using spibench::Block;

// A file that cannot be opened gives an empty vector rather than an error; IsAvif turns that down
// because it needs at least 12 bytes.
std::vector<std::uint8_t> ReadFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The library's own decode to R, G, B with the same threads the plug-in gives it.
bool AvifLibrary(const std::vector<std::uint8_t>& file) {
    avifDecoder* decoder = avifDecoderCreate();
    // hardware_concurrency may return 0 when the count is unknown, so at least one thread is asked
    // for. The count has to be set before the read below, which parses and decodes in one call.
    decoder->maxThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // As in the plug-in's Parse, so that a file bending a rule of the format is not refused here
    // and decoded there.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    avifImage* image = avifImageCreateEmpty();
    bool ok = avifDecoderReadMemory(decoder, image, file.data(), file.size()) == AVIF_RESULT_OK;
    if (ok) {
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = AVIF_RGB_FORMAT_RGB;
        rgb.depth = 8;
        // The conversion writes into the allocated pixels, so it runs only once the allocation has
        // succeeded.
        ok = avifRGBImageAllocatePixels(&rgb) == AVIF_RESULT_OK && avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK;
        avifRGBImageFreePixels(&rgb);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    return ok;
}

bool HeifLibrary(const std::vector<std::uint8_t>& file) {
    heif_context* context = heif_context_alloc();
    heif_context_set_max_decoding_threads(context, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    // Each step needs the result of the one before, and && stops at the first error. The context
    // reads straight from the file's bytes, which must therefore outlive it; the caller's vector
    // does.
    const bool ok = heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code == 0 &&
                    heif_context_get_primary_image_handle(context, &handle).code == 0 &&
                    heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code == 0;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

// Returns the shortest run in milliseconds, or -1 as soon as one run fails: runs of 12.4, 11.9 and
// 13.0 give 11.9. A real time is never negative, so callers test for a result below 0.
double Best(int runs, const std::function<bool()>& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) return -1;
        best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> file = ReadFile(argv[1]);
    // Text that is not a number reads as 0 and is raised to 1, so Best always times at least one
    // run.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool avif = spi::IsAvif(file.data(), file.size());
    if (!avif && !spi::IsHeif(file.data(), file.size())) {
        std::fprintf(stderr, "%s: %s is neither AVIF nor HEIF\n", argv[0], argv[1]);
        return 2;
    }
    spi::PictureFormat format;
    const double plugin = Best(runs, [&] {
        // A new block for each run, so every timing includes allocating and first touching the
        // rows. The format is copied out because the block ends with the run.
        Block block;
        const spi::Result result = avif ? spi::DecodeAvif(file.data(), file.size(), block)
                                        : spi::DecodeHeif(file.data(), file.size(), block);
        format = block.Format;
        return result == spi::Result::Ok;
    });
    const double library = Best(runs, [&] { return avif ? AvifLibrary(file) : HeifLibrary(file); });
    const double read = Best(runs, [&] { return !ReadFile(argv[1]).empty(); });
    if (plugin < 0 || library < 0) {
        std::fprintf(stderr, "%s: %s does not decode\n", argv[0], argv[1]);
        return 1;
    }
    // The ratio is plug-in time over library time: 60 ms against 40 ms prints 1.50x, so above 1
    // the plug-in is slower.
    std::printf("%s %ux%u: plug-in %.1f ms, library to RGB %.1f ms (%.2fx), plain read of the file %.2f ms\n", argv[1],
                format.Width, format.Height, plugin, library, plugin / library, read);
}
