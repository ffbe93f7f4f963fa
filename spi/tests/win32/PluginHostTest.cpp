// trpng.spi and trjpeg.spi as the program's host loads and calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "Encoders.h"
#include "HostCalls.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "plugins/TSPlug.h"

using namespace spitest;

namespace {

// Loads the bundled plug-ins through the host's own loader and picks two of them by description,
// so the tests call the same function pointers the program uses.
class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count must match exactly: a plug-in that is missing or refused by the host stops the
        // test here, with the folder in the message.
        ASSERT_EQ(Host.LoadPlugIns(BundledPluginFolder() + "\\" + BundledPattern), BundledPluginCount) << BundledPluginFolder();
        for (int i = 0; i < Host.Count(); ++i) {
            // The pointers come from Host and are not freed here; they are used only while Host is
            // alive.
            const plugins::TPlug* plug = Host.GetPlugIn(i);
            if (plug->Description == "PNG") Png = plug;
            if (plug->Description == "JPEG") Jpeg = plug;
        }
        // The tests use both pointers without checking them again.
        ASSERT_TRUE(Png && Jpeg);
    }

    plugins::TSusiePlugIn Host;
    const plugins::TPlug* Png = nullptr;
    const plugins::TPlug* Jpeg = nullptr;
    TempFolder Folder;
};



// A JPEG of smooth colours at the best quality: decodes within a few steps of its samples.
JpegPicture SmoothJpeg(int width, int height, J_COLOR_SPACE input) {
    JpegPicture p;
    p.Width = width, p.Height = height, p.Input = input;
    // Grey input stays grey in the file, so the plug-in gets a one-component JPEG; colour is
    // stored as YCbCr.
    p.Stored = input == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_YCbCr;
    p.Quality = 100, p.FullChroma = true;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red rises from left to right and green from top to bottom, so the four corners
            // differ and a turned picture can be told from an upright one. At width 64, x = 1
            // gives 255 / 63 = 4 and x = 63 gives 255. Width and height must be at least 2, or
            // this divides by zero.
            const std::uint8_t rgb[3] = {std::uint8_t(x * 255 / (width - 1)), std::uint8_t(y * 255 / (height - 1)), 160};
            // Grey takes just the first byte of the three, which leaves a ramp from left to right.
            p.Samples.insert(p.Samples.end(), rgb, rgb + (input == JCS_GRAYSCALE ? 1 : 3));
        }
    return p;
}

// Gives the sample as 0xRRGGBB, the form the decoded pixels are compared in. A grey value is
// repeated in the three channels: 0x40 becomes 0x404040. In a colour picture 64 wide, pixel (3, 2)
// starts at byte (2 * 64 + 3) * 3 = 393.
std::uint32_t JpegSample(const JpegPicture& p, int x, int y) {
    const std::uint8_t* s = p.Samples.data() + (std::size_t(y) * p.Width + x) * p.Components();
    return p.Components() == 1 ? s[0] * 0x010101u : std::uint32_t(s[0]) << 16 | s[1] << 8 | s[2];
}


}  // namespace

TEST_F(PluginHostTest, BothAnswerTheInterfaceVersionTheirNameAndPatterns) {
    EXPECT_EQ(Png->ApiVersion, "00IN");
    EXPECT_EQ(Jpeg->ApiVersion, "00IN");
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the name and leaves the library's last version number open.
    EXPECT_EQ(Png->Name.rfind("Trapella PNG plug-in 1.0 (libpng 1.6.", 0), 0u) << Png->Name;
    EXPECT_EQ(Jpeg->Name.rfind("Trapella JPEG plug-in 1.0 (libjpeg-turbo 2.", 0), 0u) << Jpeg->Name;
    EXPECT_EQ(Png->Extensions, std::vector<std::string>{"*.PNG"});
    // One entry that holds four patterns, not four entries: the host keeps the string as the
    // plug-in gives it.
    EXPECT_EQ(Jpeg->Extensions, std::vector<std::string>{"*.JPG;*.JPEG;*.JPE;*.JFIF"});
    for (const plugins::TPlug* plug : {Png, Jpeg}) {
        EXPECT_TRUE(plug->IsSupported && plug->GetPictureInfo && plug->GetPicture && plug->GetPreview);
        char buffer[8];
        // Filled with x so that a missing terminator would show: the comparison below would read
        // on past "Tra".
        std::memset(buffer, 'x', sizeof buffer);
        // The result counts the characters without the terminator, so a buffer of 4 gives 3.
        EXPECT_EQ(plug->GetPluginInfo(1, buffer, 4), 3);  // cut to the buffer, terminated
        EXPECT_STREQ(buffer, "Tra");
        // A number past the last entry, a negative number and a buffer without room each give 0
        // rather than an error code.
        EXPECT_EQ(plug->GetPluginInfo(4, buffer, 8), 0);
        EXPECT_EQ(plug->GetPluginInfo(-1, buffer, 8), 0);
        EXPECT_EQ(plug->GetPluginInfo(0, buffer, 0), 0);
    }
    const std::string filter = Host.Filter();
    EXPECT_NE(filter.find("PNG   [*.PNG]|*.PNG|"), std::string::npos) << filter;
    EXPECT_NE(filter.find("JPEG   [*.JPG;*.JPEG;*.JPE;*.JFIF]|*.JPG;*.JPEG;*.JPE;*.JFIF|"), std::string::npos) << filter;
}

TEST_F(PluginHostTest, TheHostDecodesPngAndJpegFilesThroughThem) {
    // The odd width makes row padding matter, since bitmap rows end on a multiple of four bytes:
    // 61 pixels take 183 bytes at 24 bits and are padded to 184, and at 4 bits take 31 and are
    // padded to 32.
    const PngPicture rgb = PatternPng(61, 37, PNG_COLOR_TYPE_RGB, 8);
    const PngPicture palette = PatternPng(61, 37, PNG_COLOR_TYPE_PALETTE, 4);
    const PngPicture alpha = PatternPng(61, 37, PNG_COLOR_TYPE_RGB_ALPHA, 16, true);
    for (const PngPicture* p : {&rgb, &palette, &alpha}) {
        SCOPED_TRACE(p->ColourType);
        graphics::TBitmap bitmap;
        ASSERT_TRUE(Host.LoadFromFile(Folder.Write("p.png", WritePng(*p)), &bitmap));
        ASSERT_EQ(bitmap.Width(), 61);
        ASSERT_EQ(bitmap.Height(), 37);
        // A palette picture keeps its 4 bits per pixel, while 16-bit colour with alpha comes down
        // to plain 24 bits.
        EXPECT_EQ(bitmap.Format(), p == &palette ? graphics::PixelFormat::pf4bit : graphics::PixelFormat::pf24bit);
        // The assertion ends the test at the first wrong pixel, where an expectation could report
        // 61 * 37 = 2257 of them.
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 61; ++x) ASSERT_EQ(Rgb(bitmap, x, y), ShownColour(*p, x, y)) << x << ", " << y;
    }

    const JpegPicture colour = SmoothJpeg(64, 48, JCS_RGB), grey = SmoothJpeg(64, 48, JCS_GRAYSCALE);
    for (const JpegPicture* p : {&colour, &grey}) {
        SCOPED_TRACE(p->Components());
        graphics::TBitmap bitmap;
        ASSERT_TRUE(Host.LoadFromFile(Folder.Write("p.jpg", WriteJpeg(*p)), &bitmap));
        // A grey JPEG comes back with 8 bits per pixel and is not widened to 24.
        EXPECT_EQ(bitmap.Format(), p == &grey ? graphics::PixelFormat::pf8bit : graphics::PixelFormat::pf24bit);
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) worst = std::max(worst, Distance(Rgb(bitmap, x, y), JpegSample(*p, x, y)));
        EXPECT_LE(worst, 4);
    }
}

TEST_F(PluginHostTest, APhonePhotoShowsUpright) {
    // Stored lying on its side with orientation 6: a quarter turn clockwise stands it up, so
    // the stored bottom-left corner shows top-left.
    JpegPicture photo = SmoothJpeg(64, 48, JCS_RGB);
    photo.App1.push_back(ExifWithOrientation(6, false));
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Host.LoadFromFile(Folder.Write("photo.jpg", WriteJpeg(photo)), &bitmap));
    // A quarter turn swaps the sides: 64 x 48 stored becomes 48 x 64 shown.
    ASSERT_EQ(bitmap.Width(), 48);
    ASSERT_EQ(bitmap.Height(), 64);
    // Shown pixel (x, y) comes from stored pixel (y, 47 - x), so (47, 63) shows stored (63, 0).
    // The four corners together rule out a mirrored picture or a turn the other way, which would
    // each put some corner elsewhere.
    EXPECT_LE(Distance(Rgb(bitmap, 0, 0), JpegSample(photo, 0, 47)), 4);
    EXPECT_LE(Distance(Rgb(bitmap, 47, 0), JpegSample(photo, 0, 0)), 4);
    EXPECT_LE(Distance(Rgb(bitmap, 0, 63), JpegSample(photo, 63, 47)), 4);
    EXPECT_LE(Distance(Rgb(bitmap, 47, 63), JpegSample(photo, 63, 0)), 4);
}

TEST_F(PluginHostTest, SupportIsDecidedByTheDataAloneAndOnlyAtAnAddress) {
    std::vector<std::uint8_t> png = WritePng(PatternPng(4, 4, PNG_COLOR_TYPE_RGB, 8));
    std::vector<std::uint8_t> jpeg = WriteJpeg(SmoothJpeg(8, 8, JCS_RGB));
    png.resize(8192), jpeg.resize(8192);  // as the host pads what it reads
    // The interface takes the data as a number that holds its address. It is taken after the
    // resize above, which may move the bytes.
    const auto at = [](const std::vector<std::uint8_t>& b) { return reinterpret_cast<std::uintptr_t>(b.data()); };
    // Names and contents contradict each other on purpose: the answer has to follow the bytes. The
    // last of these calls passes no name at all.
    EXPECT_NE(Png->IsSupported("photo.jpg", at(png)), 0);
    EXPECT_EQ(Png->IsSupported("picture.png", at(jpeg)), 0);
    EXPECT_NE(Jpeg->IsSupported("picture.png", at(jpeg)), 0);
    EXPECT_EQ(Jpeg->IsSupported(nullptr, at(png)), 0);
    // A small number is a file handle, never read as an address.
    for (const plugins::TPlug* plug : {Png, Jpeg}) {
        EXPECT_EQ(plug->IsSupported("picture.png", 0), 0);
        // 0x1C4 is 452, within the lowest 64 KB, which Windows leaves unmapped: a plug-in that
        // read there would crash the test.
        EXPECT_EQ(plug->IsSupported("picture.png", 0x1C4), 0);
    }
}

TEST_F(PluginHostTest, PicturesAreReadFromMemoryOrFromAFileAtAnOffset) {
    const PngPicture picture = PatternPng(30, 20, PNG_COLOR_TYPE_PALETTE, 8);
    const std::vector<std::uint8_t> png = WritePng(picture);
    JpegPicture photo = SmoothJpeg(64, 48, JCS_RGB);
    photo.App1.push_back(ExifWithOrientation(8, true));
    const std::vector<std::uint8_t> jpeg = WriteJpeg(photo);
    // Both pictures inside one archive-like file, after 100 bytes of something else.
    std::vector<std::uint8_t> archive(100, 0x5A);
    archive.insert(archive.end(), png.begin(), png.end());
    // Noted between the two inserts, when the size is 100 plus the PNG's length: exactly where the
    // JPEG begins.
    const std::intptr_t jpegAt = std::intptr_t(archive.size());
    archive.insert(archive.end(), jpeg.begin(), jpeg.end());
    const std::string path = Folder.Write("archive.bin", archive);

    plugins::PictureInfo info{};
    // The third argument decides what the first two mean: with 0 they are a path and an offset
    // into that file, with 1 an address and a length in bytes.
    ASSERT_EQ(Png->GetPictureInfo(path.c_str(), 100, 0, &info), 0);
    EXPECT_EQ(info.width, 30);
    EXPECT_EQ(info.height, 20);
    EXPECT_EQ(info.colorDepth, 8);
    // Null means there is no text block for the caller to free.
    EXPECT_EQ(info.hInfo, nullptr);
    ASSERT_EQ(Jpeg->GetPictureInfo(path.c_str(), jpegAt, 0, &info), 0);
    EXPECT_EQ(info.width, 48);  // upright
    EXPECT_EQ(info.height, 64);
    EXPECT_EQ(info.colorDepth, 24);
    ASSERT_EQ(Jpeg->GetPictureInfo(reinterpret_cast<const char*>(jpeg.data()), std::intptr_t(jpeg.size()), 1, &info), 0);
    EXPECT_EQ(info.width, 48);

    // The preview is held to the same pixels and size as the picture itself.
    for (const plugins::GetPictureProc get : {Png->GetPicture, Png->GetPreview}) {
        HANDLE bmi = nullptr, bits = nullptr;
        ASSERT_EQ(get(path.c_str(), 100, 0, &bmi, &bits, nullptr, 0), 0);
        graphics::TBitmap fromFile;
        ASSERT_TRUE(FromBlocks(bmi, bits, fromFile));
        ASSERT_EQ(get(reinterpret_cast<const char*>(png.data()), std::intptr_t(png.size()), 1, &bmi, &bits, nullptr, 0), 0);
        graphics::TBitmap fromMemory;
        ASSERT_TRUE(FromBlocks(bmi, bits, fromMemory));
        // The palette survives here too: 8 bits in the file, 8 bits in the blocks.
        ASSERT_EQ(fromFile.Format(), graphics::PixelFormat::pf8bit);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                ASSERT_EQ(Rgb(fromFile, x, y), ShownColour(picture, x, y)) << x << ", " << y;
                ASSERT_EQ(Rgb(fromMemory, x, y), ShownColour(picture, x, y)) << x << ", " << y;
            }
    }

    const std::string missing = Folder.Path("missing.png");
    // Recognising comes before decoding: junk or the other format is an unknown format, while 40
    // bytes of a real JPEG are recognised and then found broken. The entries hold plain pointers,
    // so the path strings and file bytes above must outlive the loop.
    const struct {
        const char* Name;
        const plugins::TPlug* Plug;
        const char* Buf;
        std::intptr_t Len;
        unsigned Flag;
        int Expected;
    } failures[] = {
        {"no such file", Png, missing.c_str(), 0, 0, plugins::SpiFileReadError},
        {"offset past the end", Png, path.c_str(), std::intptr_t(archive.size()) + 1, 0, plugins::SpiFileReadError},
        {"offset at the junk", Png, path.c_str(), 0, 0, plugins::SpiUnknownFormat},
        {"the other format", Jpeg, path.c_str(), 100, 0, plugins::SpiUnknownFormat},
        {"empty memory", Jpeg, reinterpret_cast<const char*>(jpeg.data()), 0, 1, plugins::SpiUnknownFormat},
        {"memory cut in the header", Jpeg, reinterpret_cast<const char*>(jpeg.data()), 40, 1, plugins::SpiBrokenData},
        {"an input kind we don't know", Png, reinterpret_cast<const char*>(png.data()), std::intptr_t(png.size()), 2,
         plugins::SpiNotImplemented},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.Name);
        // The handles start as 1 rather than null, so finding null afterwards proves that the
        // plug-in cleared them on failure.
        HANDLE bmi = reinterpret_cast<HANDLE>(1), bits = reinterpret_cast<HANDLE>(1);
        EXPECT_EQ(f.Plug->GetPicture(f.Buf, f.Len, f.Flag, &bmi, &bits, nullptr, 0), f.Expected);
        EXPECT_EQ(bmi, nullptr);
        EXPECT_EQ(bits, nullptr);
        // Asking for the size alone must fail with the same code as decoding.
        EXPECT_EQ(f.Plug->GetPictureInfo(f.Buf, f.Len, f.Flag, &info), f.Expected);
    }
}


TEST_F(PluginHostTest, ProgressIsReportedPerBandAndAStopFreesEverything) {
    const std::vector<std::uint8_t> png = WritePng(PatternPng(40, 200, PNG_COLOR_TYPE_RGB, 8));
    const std::vector<std::uint8_t> jpeg = WriteJpeg(SmoothJpeg(40, 200, JCS_RGB));
    for (const auto& [plug, file] : {std::pair{Png, &png}, std::pair{Jpeg, &jpeg}}) {
        SCOPED_TRACE(plug->Description);
        const char* buf = reinterpret_cast<const char*>(file->data());
        Reports all;
        HANDLE bmi = nullptr, bits = nullptr;
        // The last argument is passed through to the callback untouched, which is how Record finds
        // the Reports object to fill.
        ASSERT_EQ(plug->GetPicture(buf, std::intptr_t(file->size()), 1, &bmi, &bits, Record, std::intptr_t(&all)), 0);
        // The blocks belong to the caller after a success and are released with LocalFree.
        LocalFree(bmi), LocalFree(bits);
        // One report before the first row, one after the last and at least one between. Each is a
        // pair of rows done and rows in all, here 200.
        ASSERT_GE(all.Calls.size(), 3u);
        EXPECT_EQ(all.Calls.front(), std::make_pair(0, 200));
        EXPECT_EQ(all.Calls.back(), std::make_pair(200, 200));

        Reports stop;
        // Counted from 0, so the second report asks for the stop. Exactly two reports then show
        // that none followed it.
        stop.StopAt = 1;
        EXPECT_EQ(plug->GetPicture(buf, std::intptr_t(file->size()), 1, &bmi, &bits, Record, std::intptr_t(&stop)),
                  plugins::SpiAborted);
        EXPECT_EQ(stop.Calls.size(), 2u);
        // Both variables still held the freed handles of the first run when the call began, so
        // null here was set by the plug-in.
        EXPECT_EQ(bmi, nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST_F(PluginHostTest, HostileFilesEndInTheInterfacesErrorCodes) {
    // Library errors jump back across the plug-in's frames: here through the Windows unwinder.
    const std::vector<std::uint8_t> png = WritePng(PatternPng(9, 7, PNG_COLOR_TYPE_RGB_ALPHA, 8, true));
    std::vector<std::uint8_t> wide = png;
    // The width is the four bytes at 16, high byte first, after the 8-byte signature and the
    // chunk's 4-byte length and 4-byte type. 0xFFDD is 65,501.
    wide[16] = 0, wide[17] = 0, wide[18] = 0xFF, wide[19] = 0xDD;  // 65,501 wide
    // The header's checksum must fit the new width, or the file would be refused as damaged before
    // its size is looked at.
    FixChunkCrc(wide, 8);
    // Kept small because the loop below decodes the file once per byte; the orientation takes the
    // turning code through the same damage.
    JpegPicture turned = SmoothJpeg(19, 13, JCS_RGB);
    turned.App1.push_back(ExifWithOrientation(5, true));
    const std::vector<std::uint8_t> jpeg = WriteJpeg(turned);
    const struct {
        const char* Name;
        const plugins::TPlug* Plug;
        std::vector<std::uint8_t> Data;
        int Expected;
    } cases[] = {
        {"png cut in its header", Png, {png.begin(), png.begin() + 20}, plugins::SpiBrokenData},
        {"png 65,501 wide", Png, wide, plugins::SpiNoMemory},
        {"jpeg cut in its header", Jpeg, {jpeg.begin(), jpeg.begin() + 30}, plugins::SpiBrokenData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HANDLE bmi = nullptr, bits = nullptr;
        EXPECT_EQ(c.Plug->GetPicture(reinterpret_cast<const char*>(c.Data.data()), std::intptr_t(c.Data.size()), 1, &bmi,
                                     &bits, nullptr, 0),
                  c.Expected);
        EXPECT_EQ(bmi, nullptr);
    }
    // Every byte flipped in turn: a result code, and blocks the host accepts whenever it is 0.
    int decoded = 0, refused = 0;
    for (const auto& [plug, original] : {std::pair{Png, &png}, std::pair{Jpeg, &jpeg}})
        for (std::size_t at = 0; at < original->size(); ++at) {
            std::vector<std::uint8_t> file = *original;
            // A fresh copy each turn, so exactly one byte differs from the good file; 0x55 flips
            // every second bit of it.
            file[at] ^= 0x55;
            HANDLE bmi = nullptr, bits = nullptr;
            const int result = plug->GetPicture(reinterpret_cast<const char*>(file.data()), std::intptr_t(file.size()), 1,
                                                &bmi, &bits, nullptr, 0);
            ASSERT_TRUE(result == 0 || result == 2 || result == 3 || result == 4) << at << ": " << result;
            if (result == 0) {
                graphics::TBitmap bitmap;
                // A result of 0 promises more than no crash: the host must be able to build a
                // bitmap from the blocks.
                ASSERT_TRUE(FromBlocks(bmi, bits, bitmap)) << at;
                ++decoded;
            } else {
                ASSERT_EQ(bmi, nullptr);
                ASSERT_EQ(bits, nullptr);
                ++refused;
            }
        }
    // Both outcomes must occur for each check above to have run at all: a plug-in that refused
    // everything would otherwise pass.
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}
