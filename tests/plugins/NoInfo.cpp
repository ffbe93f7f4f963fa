// tnoinfo.spi: a DLL without GetPluginInfo. It exports a look-alike name and the other entry
// points (accepting and decoding TPF), so only the missing GetPluginInfo tells it apart.
#include "PluginCommon.h"

TEST_SPI_EXPORT int __stdcall GetPluginInformation(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF decoder without GetPluginInfo", "*.tpf", "TPF picture"}, infono, buf,
                               buflen);
}

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
}
