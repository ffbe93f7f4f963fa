// libFuzzer target for the AVIF plug-in's decoder (TrueColourFuzz.h says what is checked). Its
// progress counts the stored rows, which a quarter turn makes the shown picture's columns.
#include "TrueColourFuzz.h"
#include "avif/AvifDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzcheck::CheckTrueColourDecoder(spi::ReadAvifFormat, spi::DecodeAvif, data, size, true, false);
    return 0;
}
