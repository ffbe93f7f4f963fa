// libFuzzer target for the HEIF plug-in's decoder (TrueColourFuzz.h says what is checked). Its
// progress follows libheif's steps, not bands of rows.
#include "TrueColourFuzz.h"
#include "heif/HeifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::CheckTrueColourDecoder(spi::ReadHeifFormat, spi::DecodeHeif, data, size, false);
    return 0;
}
