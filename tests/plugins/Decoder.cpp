// The TPF decoding test plug-ins. One source, one compile definition per plug-in:
//   TEST_SPI_TGOOD      the good decoder of 8-, 24- and 32-bit TPF pictures
//   TEST_SPI_TGOOD2     a second good decoder that makes every pixel pure green
//   TEST_SPI_TVERSION   reports interface version "00AM", otherwise like tgood
//   TEST_SPI_TNOVERSION no information 0 (returns 0, buffer untouched), otherwise like tgood
//   TEST_SPI_TNONAME    no information 1 (returns 0, buffer untouched), otherwise like tgood
//   TEST_SPI_TLONG      a name of 600 characters, otherwise like tgood
//   TEST_SPI_TTOPDOWN   rows top row first with a negative height, otherwise like tgood
//   TEST_SPI_TPROGRESS  progress (0,4) .. (4,4), otherwise like tgood
//   TEST_SPI_TFAIL      accepts TPF, GetPicture always 3 (broken data) allocating nothing
#include "PluginCommon.h"

#include <string>
#include <type_traits>

namespace {

using testspi::DecodeOptions;

const char* const kVersion = "00IN";
const char* const kName = "TPF test decoder 1.0";
const char* const kPattern = "*.tpf";
const char* const kDescription = "TPF picture";

#if defined(TEST_SPI_TGOOD)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, kName, kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TGOOD2)
constexpr DecodeOptions kOptions{.green = true};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, "TPF test decoder 2 (green)", kPattern, "TPF green"}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TVERSION)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00AM", kName, kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TNOVERSION)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({nullptr, kName, kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TNONAME)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, nullptr, kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TLONG)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    // "TPF long name " then letters up to 600 characters.
    static const std::string longName = [] {
        std::string name = "TPF long name ";
        while (name.size() < 600) {
            name.push_back(static_cast<char>('a' + name.size() % 26));
        }
        return name;
    }();
    return testspi::AnswerInfo({kVersion, longName.c_str(), kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TTOPDOWN)
constexpr DecodeOptions kOptions{.topDown = true};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, "TPF top-down decoder", kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TPROGRESS)
constexpr DecodeOptions kOptions{.progress = testspi::Progress::Quarters};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, "TPF progress decoder", kPattern, kDescription}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TFAIL)
constexpr DecodeOptions kOptions{};
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({kVersion, "TPF failing decoder", kPattern, kDescription}, infono, buf, buflen);
}
#else
#error "Decoder.cpp needs one TEST_SPI_* definition"
#endif

#if defined(TEST_SPI_TFAIL)
constexpr bool kBroken = true;
#else
constexpr bool kBroken = false;
#endif

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) { return Info(infono, buf, buflen); }

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t dw) {
    return testspi::IsTinyAt(dw) ? 1 : 0;
}

TEST_SPI_EXPORT int __stdcall GetPictureInfo(const char* buf, std::intptr_t len, unsigned int flag,
                                             plugins::PictureInfo* lpInfo) {
    return testspi::GetPictureInfo(buf, len, flag, lpInfo);
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    if (kBroken) {
        if (pHBInfo != nullptr) *pHBInfo = nullptr;
        if (pHBm != nullptr) *pHBm = nullptr;
        return plugins::SpiBrokenData;
    }
    return testspi::GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData, kOptions);
}

TEST_SPI_EXPORT int __stdcall GetPreview(const char* buf, std::intptr_t len, unsigned int flag, HANDLE* pHBInfo,
                                         HANDLE* pHBm, plugins::ProgressCallback progress, std::intptr_t lData) {
    return GetPicture(buf, len, flag, pHBInfo, pHBm, progress, lData);
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&IsSupported), plugins::IsSupportedProc>);
static_assert(std::is_same_v<decltype(&GetPictureInfo), plugins::GetPictureInfoProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
static_assert(std::is_same_v<decltype(&GetPreview), plugins::GetPreviewProc>);
