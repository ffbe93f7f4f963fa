// trwebp.spi and trgif.spi as the program's host loads and calls them, on small files kept here
// (made once with cwebp and by hand): their names and patterns, the pixels through the host,
// progress and a stop, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "HostCalls.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "plugins/TSPlug.h"

using namespace spitest;

namespace {

// 6 x 4, lossless with exact colours: pixel (x, y) is (40x, 60y, 200 - 30x) at alpha
// 255, 200, 128, 0 by row.
const std::vector<std::uint8_t> AlphaWebp = {
    0x52, 0x49, 0x46, 0x46, 0x34, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c,
    0x28, 0x00, 0x00, 0x00, 0x2f, 0x05, 0xc0, 0x00, 0x10, 0x99, 0x8c, 0xe8, 0x7f, 0x6c, 0x0a, 0x11,
    0xd1, 0xff, 0x80, 0x40, 0x80, 0x10, 0xe6, 0x7f, 0x8c, 0x88, 0x41, 0x39, 0xb2, 0xb8, 0x40, 0x80,
    0x90, 0x2e, 0xcb, 0x82, 0xab, 0x09, 0x00, 0x98, 0xea, 0xa3, 0x8d, 0x3a};
// 40 x 200, lossless: pixel (x, y) is (6x, y, (x + y) & 255).
const std::vector<std::uint8_t> TallWebp = {
    0x52, 0x49, 0x46, 0x46, 0x36, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x4c,
    0x2a, 0x00, 0x00, 0x00, 0x2f, 0x27, 0xc0, 0x31, 0x00, 0x09, 0x20, 0x49, 0xc0, 0xff, 0xd7, 0xed,
    0x11, 0xfd, 0x4f, 0xf7, 0x02, 0x48, 0x08, 0xff, 0xbf, 0xeb, 0x11, 0xfd, 0x4f, 0x37, 0x04, 0x02,
    0x04, 0xff, 0xe7, 0x06, 0x8c, 0xc1, 0x04, 0x44, 0x02, 0x57, 0xba, 0xff, 0x5f, 0x0c};
// 16 x 16, lossy at quality 95: pixel (x, y) was (16x, 16y, 160).
const std::vector<std::uint8_t> SmoothWebp = {
    0x52, 0x49, 0x46, 0x46, 0x7c, 0x00, 0x00, 0x00, 0x57, 0x45, 0x42, 0x50, 0x56, 0x50, 0x38, 0x20,
    0x70, 0x00, 0x00, 0x00, 0xd0, 0x03, 0x00, 0x9d, 0x01, 0x2a, 0x10, 0x00, 0x10, 0x00, 0x00, 0x80,
    0x08, 0x25, 0xb0, 0x02, 0x74, 0xba, 0x01, 0xf8, 0x01, 0xfa, 0x81, 0x4e, 0x03, 0xe4, 0x03, 0x78,
    0x03, 0xf8, 0x06, 0x8f, 0xf8, 0x1e, 0x89, 0x94, 0xc3, 0x35, 0x00, 0x00, 0xfe, 0xff, 0xfe, 0x69,
    0xaa, 0xf2, 0x8f, 0x33, 0xa3, 0x9f, 0x6f, 0x88, 0x2e, 0x7e, 0x8e, 0x13, 0x7b, 0x54, 0xaa, 0x16,
    0x68, 0xdf, 0x92, 0xad, 0x6c, 0x57, 0xd0, 0xdd, 0x65, 0x1a, 0x1b, 0x61, 0xa8, 0x0f, 0x5a, 0xd0,
    0x73, 0xff, 0xf7, 0x66, 0xcd, 0xc6, 0xf6, 0x48, 0xb7, 0x4d, 0xee, 0x88, 0xbe, 0x3f, 0xf7, 0xf8,
    0x30, 0xa2, 0xcc, 0x74, 0xa5, 0xd6, 0x05, 0xc7, 0x15, 0xa2, 0xbe, 0xab, 0xa2, 0xc8, 0x1f, 0xe5,
    0xc0, 0xd0, 0x00, 0x00};
// An 8 x 6 screen (global colours 0A141E, C80000, 0078F0 the background, 5A5A5A) with two
// frames: first a 5 x 4 one at (2, 1) with its own colours FFFF00, 010203 (transparent), 00C864,
// 46008C, pixel (x, y) of it index (x + 2y) % 4; then one covering the screen, which must not show.
const std::vector<std::uint8_t> OffsetGif = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x08, 0x00, 0x06, 0x00, 0x81, 0x02, 0x00, 0x0a, 0x14, 0x1e,
    0xc8, 0x00, 0x00, 0x00, 0x78, 0xf0, 0x5a, 0x5a, 0x5a, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x01,
    0x00, 0x2c, 0x02, 0x00, 0x01, 0x00, 0x05, 0x00, 0x04, 0x00, 0x81, 0xff, 0xff, 0x00, 0x01, 0x02,
    0x03, 0x00, 0xc8, 0x64, 0x46, 0x00, 0x8c, 0x02, 0x0c, 0x44, 0xa8, 0x11, 0xe2, 0xc0, 0x88, 0x08,
    0x35, 0x42, 0x1c, 0x18, 0x15, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x06, 0x00, 0x00,
    0x02, 0x1c, 0xdc, 0xb8, 0x71, 0xe3, 0xc6, 0x8d, 0x1b, 0x37, 0x6e, 0xdc, 0xb8, 0x71, 0xe3, 0xc6,
    0x8d, 0x1b, 0x37, 0x6e, 0xdc, 0xb8, 0x71, 0xe3, 0xc6, 0x8d, 0x1b, 0x37, 0x6e, 0x05, 0x00, 0x3b};
// Every pixel of OffsetGif's first frame on its screen, top row first.
constexpr std::uint32_t OffsetGifShown[6][8] = {
    {0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u},
    {0x0078F0u, 0x0078F0u, 0xFFFF00u, 0xFFFFFFu, 0x00C864u, 0x46008Cu, 0xFFFF00u, 0x0078F0u},
    {0x0078F0u, 0x0078F0u, 0x00C864u, 0x46008Cu, 0xFFFF00u, 0xFFFFFFu, 0x00C864u, 0x0078F0u},
    {0x0078F0u, 0x0078F0u, 0xFFFF00u, 0xFFFFFFu, 0x00C864u, 0x46008Cu, 0xFFFF00u, 0x0078F0u},
    {0x0078F0u, 0x0078F0u, 0x00C864u, 0x46008Cu, 0xFFFF00u, 0xFFFFFFu, 0x00C864u, 0x0078F0u},
    {0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u, 0x0078F0u},
};

// A 40 x 200 GIF with a full global map: 40 x 200 rows for the progress reports.
std::vector<std::uint8_t> TallGif() {
    // Plain LZW: a clear code before every second pixel keeps the codes 9 bits wide.
    std::vector<std::uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 40, 0, 200, 0, 0xF7, 0, 0};
    // Entry i has red i, so the red channel of a decoded pixel tells its index.
    for (int i = 0; i < 256; ++i) file.insert(file.end(), {std::uint8_t(i), std::uint8_t(255 - i), 99});
    // The image descriptor: at (0, 0), 40 x 200, without a colour map of its own. The final 8 is
    // the starting code size, which makes 256 the clear code and 257 the end code.
    file.insert(file.end(), {0x2C, 0, 0, 0, 0, 40, 0, 200, 0, 0, 8});
    std::vector<std::uint8_t> codes;
    std::uint32_t bits = 0;
    int count = 0;
    // GIF packs codes from the lowest bit up. A new code goes above the bits still waiting and
    // whole bytes are written at once, so at most 7 bits wait between calls. First code 256 writes
    // 0x00 and leaves one bit set; code 0 after it then writes 0x01 and leaves two bits.
    const auto put = [&](unsigned code) {
        bits |= code << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8) codes.push_back(std::uint8_t(bits));
    };
    for (int i = 0; i < 40 * 200; ++i) {
        // A clear code empties the decoder's table, which would otherwise grow with the pixels
        // until codes needed 10 bits.
        if (i % 2 == 0) put(256);
        // The index is x + y, from 0 at the top left to 39 + 199 = 238 at the bottom right, so it
        // stays below the clear code.
        put(unsigned(i % 40 + i / 40) & 0xFF);
    }
    put(257);
    // The 12,001 codes take 108,009 bits, which leaves one bit after 13,501 bytes. Without this
    // last byte the end code would be cut short.
    if (count) codes.push_back(std::uint8_t(bits));
    // The data goes into blocks of at most 255 bytes, each behind its length byte: 13,502 bytes
    // make 52 full blocks and one of 242.
    for (std::size_t at = 0; at < codes.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, codes.size() - at);
        file.push_back(std::uint8_t(n));
        file.insert(file.end(), codes.begin() + std::ptrdiff_t(at), codes.begin() + std::ptrdiff_t(at + n));
    }
    // An empty block ends the image data, and 0x3B ends the file.
    file.insert(file.end(), {0, 0x3B});
    return file;
}

// Lays a channel value over white. Adding 127 rounds to the nearest whole: value 40 at alpha 200
// gives (8000 + 14025 + 127) / 255 = 86. Alpha 255 returns the value itself and alpha 0 returns
// 255.
std::uint8_t OverWhite(unsigned v, unsigned a) { return std::uint8_t((v * a + 255 * (255 - a) + 127) / 255); }

// Loads the plug-ins through the host and keeps the two for web formats; the pointers come from
// Host and are used only while it is alive.
class WebFormatsHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The full set is loaded, not just these two, so the descriptions have to tell the
        // plug-ins apart.
        ASSERT_EQ(Host.LoadPlugIns(BundledPluginFolder() + "\\" + BundledPattern), BundledPluginCount) << BundledPluginFolder();
        for (int i = 0; i < Host.Count(); ++i) {
            const plugins::TPlug* plug = Host.GetPlugIn(i);
            if (plug->Description == "WebP") Webp = plug;
            if (plug->Description == "GIF") Gif = plug;
        }
        ASSERT_TRUE(Webp && Gif);
    }

    plugins::TSusiePlugIn Host;
    const plugins::TPlug* Webp = nullptr;
    const plugins::TPlug* Gif = nullptr;
    TempFolder Folder;
};

}  // namespace

TEST_F(WebFormatsHostTest, BothAnswerTheInterfaceVersionTheirNameAndPatterns) {
    EXPECT_EQ(Webp->ApiVersion, "00IN");
    EXPECT_EQ(Gif->ApiVersion, "00IN");
    // Tests the start of the name only, so a later small release of the library still passes.
    EXPECT_EQ(Webp->Name.rfind("Trapella WebP plug-in 1.0 (libwebp 1.2.", 0), 0u) << Webp->Name;
    EXPECT_EQ(Gif->Name.rfind("Trapella GIF plug-in 1.0 (giflib 5.2.", 0), 0u) << Gif->Name;
    EXPECT_EQ(Webp->Extensions, std::vector<std::string>{"*.WEBP"});
    EXPECT_EQ(Gif->Extensions, std::vector<std::string>{"*.GIF"});
    const std::string filter = Host.Filter();
    EXPECT_NE(filter.find("WebP   [*.WEBP]|*.WEBP|"), std::string::npos) << filter;
    EXPECT_NE(filter.find("GIF   [*.GIF]|*.GIF|"), std::string::npos) << filter;
    // Each takes its own files only, by their data (padded as the host pads what it reads).
    std::vector<std::uint8_t> webp = AlphaWebp, gif = OffsetGif;
    // Copies are padded, so the shared constants keep their true length for the tests that decode
    // them.
    webp.resize(8192), gif.resize(8192);
    const auto at = [](const std::vector<std::uint8_t>& b) { return reinterpret_cast<std::uintptr_t>(b.data()); };
    // The file names are swapped on purpose, to show that the extension has no say.
    EXPECT_NE(Webp->IsSupported("a.gif", at(webp)), 0);
    EXPECT_EQ(Webp->IsSupported("a.webp", at(gif)), 0);
    EXPECT_NE(Gif->IsSupported("a.webp", at(gif)), 0);
    EXPECT_EQ(Gif->IsSupported("a.gif", at(webp)), 0);
}

TEST_F(WebFormatsHostTest, TheHostShowsTheirPicturesWithAlphaOverWhite) {
    graphics::TBitmap alpha;
    ASSERT_TRUE(Host.LoadFromFile(Folder.Write("alpha.webp", AlphaWebp), &alpha));
    ASSERT_EQ(alpha.Width(), 6);
    ASSERT_EQ(alpha.Height(), 4);
    EXPECT_EQ(alpha.Format(), graphics::PixelFormat::pf24bit);
    const unsigned alphas[4] = {255, 200, 128, 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const unsigned a = alphas[y];
            // Pixel (1, 1) is (40, 60, 170) at alpha 200, which over white gives (86, 102, 188),
            // or 0x5666BC. The bottom row has alpha 0 and must be pure white whatever colour it
            // stores.
            const std::uint32_t want = std::uint32_t(OverWhite(40 * x, a)) << 16 | OverWhite(60 * y, a) << 8 |
                                       OverWhite(200 - 30 * x, a);
            ASSERT_EQ(Rgb(alpha, x, y), want) << x << ", " << y;
        }

    graphics::TBitmap smooth;
    ASSERT_TRUE(Host.LoadFromFile(Folder.Write("smooth.webp", SmoothWebp), &smooth));
    ASSERT_EQ(smooth.Width(), 16);
    int worst = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            worst = std::max(worst, Distance(Rgb(smooth, x, y), std::uint32_t(16 * x) << 16 | (16 * y) << 8 | 160));
    // Wider than for the lossless pictures, which must match exactly: this file was lossy when it
    // was made.
    EXPECT_LE(worst, 12);

    graphics::TBitmap gif;
    ASSERT_TRUE(Host.LoadFromFile(Folder.Write("offset.gif", OffsetGif), &gif));
    ASSERT_EQ(gif.Width(), 8);
    ASSERT_EQ(gif.Height(), 6);
    // The background from the screen's map, the frame's own colours and the white of the
    // transparent pixels fit one palette, so the picture stays at 8 bits.
    EXPECT_EQ(gif.Format(), graphics::PixelFormat::pf8bit);
    // Screen pixel (3, 1) is frame pixel (1, 0), index 1, the transparent one: it shows white, not
    // the background colour around the frame.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(Rgb(gif, x, y), OffsetGifShown[y][x]) << x << ", " << y;
}

TEST_F(WebFormatsHostTest, ProgressIsReportedAndAStopFreesEverything) {
    const std::vector<std::uint8_t> gif = TallGif();
    // Both pictures are 40 x 200, so the same checks serve for each.
    for (const auto& [plug, file] : {std::pair{Webp, &TallWebp}, std::pair{Gif, &gif}}) {
        SCOPED_TRACE(plug->Description);
        const char* buf = reinterpret_cast<const char*>(file->data());
        Reports all;
        HANDLE bmi = nullptr, bits = nullptr;
        ASSERT_EQ(plug->GetPicture(buf, std::intptr_t(file->size()), 1, &bmi, &bits, Record, std::intptr_t(&all)), 0);
        graphics::TBitmap picture;
        ASSERT_TRUE(FromBlocks(bmi, bits, picture));
        ASSERT_EQ(picture.Height(), 200);
        // Only red is compared, at the last pixel: 6 * 39 = 234 in the WebP, and index 39 + 199 =
        // 238 in the GIF, whose map has red equal to the index. A picture that lost its last rows
        // or columns would miss these.
        EXPECT_EQ(Rgb(picture, 39, 199) & 0xFF0000u, plug == Webp ? 234u << 16 : 238u << 16);
        ASSERT_GE(all.Calls.size(), 2u);
        // The final report must say done equals total; what the total counts is left to the
        // plug-in.
        EXPECT_EQ(all.Calls.back().first, all.Calls.back().second);

        Reports stop;
        // Stops at the very first report, before a second can come.
        stop.StopAt = 0;
        // Cleared because the blocks of the finished picture were already handed to FromBlocks.
        bmi = bits = nullptr;
        EXPECT_EQ(plug->GetPicture(buf, std::intptr_t(file->size()), 1, &bmi, &bits, Record, std::intptr_t(&stop)),
                  plugins::SpiAborted);
        EXPECT_EQ(stop.Calls.size(), 1u);
        EXPECT_EQ(bmi, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST_F(WebFormatsHostTest, DamagedFilesEndInTheInterfacesErrorCodesOrWholePictures) {
    int decoded = 0, refused = 0;
    for (const auto& [plug, original] :
         {std::pair{Webp, &AlphaWebp}, std::pair{Webp, &SmoothWebp}, std::pair{Gif, &OffsetGif}})
        for (std::size_t at = 0; at < original->size(); ++at)
            for (const std::uint8_t flip : {0x01, 0x55, 0xFF}) {
                std::vector<std::uint8_t> file = *original;
                file[at] ^= flip;
                // Each damaged file is tried whole and cut off right after the damaged byte. The
                // three files have 60, 132 and 112 bytes, so with three flips and two lengths this
                // makes 304 * 3 * 2 = 1824 calls.
                for (const std::size_t size : {file.size(), at + 1}) {
                    HANDLE bmi = nullptr, bits = nullptr;
                    const int result = plug->GetPicture(reinterpret_cast<const char*>(file.data()), std::intptr_t(size),
                                                        1, &bmi, &bits, nullptr, 0);
                    ASSERT_TRUE(result == 0 || result == 2 || result == 3 || result == 4) << at << ": " << result;
                    if (result == 0) {
                        graphics::TBitmap bitmap;
                        // Damage may go unnoticed or leave a usable picture, which is allowed as
                        // long as the host can build a bitmap from the blocks.
                        ASSERT_TRUE(FromBlocks(bmi, bits, bitmap)) << at;
                        ++decoded;
                    } else {
                        // On failure there must be nothing for the caller to free.
                        ASSERT_EQ(bmi, nullptr);
                        ASSERT_EQ(bits, nullptr);
                        ++refused;
                    }
                }
            }
    // Shows that the loop reached both branches, so neither set of checks passed by never running.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}
