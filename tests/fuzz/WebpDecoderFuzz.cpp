// libFuzzer target for the WebP plug-in's decoder (TrueColourFuzz.h says what is checked).
#include "TrueColourFuzz.h"
#include "webp/WebpDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::CheckTrueColourDecoder(spi::ReadWebpFormat, spi::DecodeWebp, data, size, true);
    return 0;
}
