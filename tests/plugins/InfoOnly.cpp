// Test plug-ins that only describe themselves: IsSupported always 0, GetPicture always 2
// (unknown format), GetPictureInfo and GetPreview -1 (not implemented). One compile
// definition per plug-in:
//   TEST_SPI_TREFUSE  "00IN", a name, "*.tpf"/"TPF picture"; refuses everything
//   TEST_SPI_TNODESC  "00IN", a name, pattern "*.ND" and no description (0 for information 3)
//   TEST_SPI_TPAIRS   "*.pic"/"PIC picture" then "*.mag"/"MAG picture"
//   TEST_SPI_TPIC     "*.pic"/"PIC" only
//   TEST_SPI_TMAG     "*.mag"/"MAG" only
//   TEST_SPI_TENDLESS answers every information number from 2 on, never 0
#include <cstdio>
#include <type_traits>

#include "PluginCommon.h"

namespace {

#if defined(TEST_SPI_TREFUSE)
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "TPF refusing plug-in", "*.tpf", "TPF picture"}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TNODESC)
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "No description plug-in", "*.ND"}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TPAIRS)
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "PIC and MAG plug-in", "*.pic", "PIC picture", "*.mag", "MAG picture"},
                               infono, buf, buflen);
}
#elif defined(TEST_SPI_TPIC)
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "PIC plug-in", "*.pic", "PIC"}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TMAG)
int Info(int infono, char* buf, int buflen) {
    return testspi::AnswerInfo({"00IN", "MAG plug-in", "*.mag", "MAG"}, infono, buf, buflen);
}
#elif defined(TEST_SPI_TENDLESS)
// 2n + 2 is "*.e<n>", 2n + 3 "Endless <n>", for every n >= 0.
int Info(int infono, char* buf, int buflen) {
    if (infono < 2) {
        return testspi::AnswerInfo({"00IN", "Endless plug-in"}, infono, buf, buflen);
    }
    char text[32];
    std::snprintf(text, sizeof text, infono % 2 == 0 ? "*.e%d" : "Endless %d", (infono - 2) / 2);
    return testspi::WriteInfo(text, buf, buflen);
}
#else
#error "InfoOnly.cpp needs one TEST_SPI_* definition"
#endif

}  // namespace

TEST_SPI_EXPORT int __stdcall GetPluginInfo(int infono, char* buf, int buflen) { return Info(infono, buf, buflen); }

TEST_SPI_EXPORT int __stdcall IsSupported(const char* /*filename*/, std::uintptr_t /*dw*/) { return 0; }

TEST_SPI_EXPORT int __stdcall GetPictureInfo(const char* /*buf*/, std::intptr_t /*len*/, unsigned int /*flag*/,
                                             plugins::PictureInfo* /*lpInfo*/) {
    return plugins::SpiNotImplemented;
}

TEST_SPI_EXPORT int __stdcall GetPicture(const char* /*buf*/, std::intptr_t /*len*/, unsigned int /*flag*/,
                                         HANDLE* pHBInfo, HANDLE* pHBm, plugins::ProgressCallback /*progress*/,
                                         std::intptr_t /*lData*/) {
    if (pHBInfo != nullptr) *pHBInfo = nullptr;
    if (pHBm != nullptr) *pHBm = nullptr;
    return plugins::SpiUnknownFormat;
}

TEST_SPI_EXPORT int __stdcall GetPreview(const char* /*buf*/, std::intptr_t /*len*/, unsigned int /*flag*/,
                                         HANDLE* /*pHBInfo*/, HANDLE* /*pHBm*/,
                                         plugins::ProgressCallback /*progress*/, std::intptr_t /*lData*/) {
    return plugins::SpiNotImplemented;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), plugins::GetPluginInfoProc>);
static_assert(std::is_same_v<decltype(&IsSupported), plugins::IsSupportedProc>);
static_assert(std::is_same_v<decltype(&GetPictureInfo), plugins::GetPictureInfoProc>);
static_assert(std::is_same_v<decltype(&GetPicture), plugins::GetPictureProc>);
static_assert(std::is_same_v<decltype(&GetPreview), plugins::GetPreviewProc>);
