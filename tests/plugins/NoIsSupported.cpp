// tnoissupported.spi: describes itself and decodes TPF like tgood.spi, but exports no
// IsSupported (nor GetPictureInfo or GetPreview): only GetPluginInfo and GetPicture.
#include <type_traits>

#include "PluginCommon.h"

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF decoder without IsSupported", "*.tpf", "TPF"}, infono, buf, buflen);
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, {});
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
