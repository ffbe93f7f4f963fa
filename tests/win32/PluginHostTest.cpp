/*
 * Runs the plug-in host inside the test's own process against small test libraries. A test copies
 * libraries into a temporary folder, has the host load them by file pattern, then hands it a tiny
 * generated picture and looks at the pixels that come back. The order of the load calls settles
 * which plug-in is asked first, and the colour tells which one answered: tgood2 gives green, tgood
 * the picture's own colours. Some tests also ask Windows whether a library is still mapped, or
 * change the current folder, which belongs to the whole process and is put back afterwards.
 */
#include <gtest/gtest.h>

#include <float.h>

#include <algorithm>
#include <cfenv>
#include <cmath>

#include "PluginFolder.h"
#include "TempFolder.h"
#include "TinyFormat.h"
#include "base/Exception.h"
#include "plugins/TSPlug.h"

namespace {

class PluginHostTest : public ::testing::Test {
protected:
    // Returns how many plug-ins this call added, not the total: a second scan of the same folder
    // gives 0 while Count() stays 1.
    int LoadFrom(const std::string& pattern = "*.SPI") { return Host.LoadPlugIns(Folder.Path(pattern)); }
    std::vector<std::string> Loaded() const {
        std::vector<std::string> names;
        for (int i = 0; i < Host.Count(); ++i) {
            const std::string& path = Host.GetPlugIn(i)->FileName;
            // A name without a backslash stays whole: find_last_of gives npos, and npos + 1 wraps
            // to 0.
            names.push_back(path.substr(path.find_last_of('\\') + 1));
        }
        return names;
    }
    // Decodes a tiny picture file through the loaded plug-ins.
    bool Decode(const std::vector<std::uint8_t>& file, graphics::TBitmap& bitmap) {
        return Host.LoadFromFile(Folder.Write("picture.tpf", file), &bitmap);
    }
    // Red grows with x and green with y, so a shifted, flipped or swapped pixel shows. Pixel (3,
    // 5) is 30, 100, 77. The casts wrap at 256: row 15 gives 300, stored as 44.
    static std::uint32_t Colour(int x, int y) { return tpf::Rgb(static_cast<std::uint8_t>(10 * x), static_cast<std::uint8_t>(20 * y), 77); }
    static graphics::TColor AsTColor(std::uint32_t rgb) {
        return graphics::MakeColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }

    // Declared before Host and so destroyed after it: Windows does not delete a library file that
    // is still mapped.
    TempFolder Folder;
    plugins::TSusiePlugIn Host;
};

}  // namespace

TEST_F(PluginHostTest, AcceptsOnlyLoadableLibrariesOfTheImportInterface) {
    for (const char* name : {"tgood.spi", "trefuse.spi", "tversion.spi", "tnoversion.spi", "tnoname.spi",
                             "tnodesc.spi", "tnoinfo.spi", "notadll.spi", "tnoissupported.spi"})
        CopyPlugin(Folder, name);
    // Nine files are copied and four turned away: tversion, tnoversion, tnoinfo and notadll. A
    // missing name, description or IsSupported does not keep a library out.
    EXPECT_EQ(LoadFrom(), 5);
    std::vector<std::string> loaded = Loaded();
    // The order in which a folder lists its files is not fixed, so the names are sorted before the
    // comparison.
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, (std::vector<std::string>{"tgood.spi", "tnodesc.spi", "tnoissupported.spi", "tnoname.spi",
                                                "trefuse.spi"}));
    for (int i = 0; i < Host.Count(); ++i) {
        const plugins::TPlug& plug = *Host.GetPlugIn(i);
        SCOPED_TRACE(plug.FileName);
        EXPECT_EQ(plug.FileName.substr(0, plug.FileName.find_last_of('\\') + 1), Folder.Path(""));
        EXPECT_EQ(plug.ApiVersion, "00IN");
        EXPECT_NE(plug.GetPluginInfo, nullptr);
        if (plug.FileName.ends_with("tnoname.spi")) {
            EXPECT_EQ(plug.Name, "00IN");  // silent on 1
        }
        if (plug.FileName.ends_with("tnodesc.spi")) {
            EXPECT_EQ(plug.Extension, "");  // a pattern without a description counts for nothing
            EXPECT_TRUE(plug.Extensions.empty());
        }
        if (plug.FileName.ends_with("tnoissupported.spi")) {
            EXPECT_EQ(plug.IsSupported, nullptr);
        }
        if (plug.FileName.ends_with("tgood.spi")) {
            EXPECT_EQ(plug.Name, "TPF test decoder 1.0");
            EXPECT_EQ(plug.Extension, "*.TPF");
            EXPECT_EQ(plug.Description, "TPF picture");
            EXPECT_NE(plug.GetPicture, nullptr);
            EXPECT_NE(plug.GetPreview, nullptr);
            EXPECT_NE(plug.GetPictureInfo, nullptr);
        }
    }
    // Rejected libraries were unloaded again.
    EXPECT_EQ(GetModuleHandleW(ui::Wide(Folder.Path("tversion.spi")).c_str()), nullptr);
    EXPECT_EQ(GetModuleHandleW(ui::Wide(Folder.Path("tnoinfo.spi")).c_str()), nullptr);
    // An index out of range gives null at either end: one before the first record and one past the
    // last.
    EXPECT_EQ(Host.GetPlugIn(-1), nullptr);
    EXPECT_EQ(Host.GetPlugIn(Host.Count()), nullptr);
}

TEST_F(PluginHostTest, ExcludedNamesAreSkippedInAnyCase) {
    CopyPlugin(Folder, "tgood.spi");
    CopyPlugin(Folder, "tgood.spi", "IFGPC.SPI");
    CopyPlugin(Folder, "tgood.spi", "Sayaka.spi");
    CopyPlugin(Folder, "tgood.spi", "axnsc.SPI");
    // The other three files are copies of the same working library, so only their names can have
    // kept them out.
    EXPECT_EQ(LoadFrom(), 1);
    EXPECT_EQ(Loaded(), std::vector<std::string>{"tgood.spi"});
}

TEST_F(PluginHostTest, FilterNamesEachPluginsLastFormat) {
    CopyPlugin(Folder, "tpic.spi");
    CopyPlugin(Folder, "tmag.spi");
    CopyPlugin(Folder, "tpairs.spi");
    EXPECT_EQ(LoadFrom("tpic.spi") + LoadFrom("tmag.spi") + LoadFrom("tpairs.spi"), 3);
    // Each plug-in adds one entry after the leading AllType one. tpairs knows *.PIC and *.MAG, and
    // its entry comes from the second pair.
    EXPECT_EQ(Host.Filter(),
              "AllType   [*.*]|*.*|PIC   [*.PIC]|*.PIC|MAG   [*.MAG]|*.MAG|MAG picture   [*.MAG]|*.MAG|");
    const plugins::TPlug& pairs = *Host.GetPlugIn(2);
    // The record still holds both pairs, in the plug-in's order; the same index in Extensions and
    // Descriptions belongs to one pair.
    EXPECT_EQ(pairs.Extensions, (std::vector<std::string>{"*.PIC", "*.MAG"}));
    EXPECT_EQ(pairs.Descriptions, (std::vector<std::string>{"PIC picture", "MAG picture"}));
}

TEST_F(PluginHostTest, TheSameFolderTwiceKeepsTheFirstRecordsLibraryLoaded) {
    CopyPlugin(Folder, "tgood.spi");
    EXPECT_EQ(LoadFrom(), 1);
    EXPECT_EQ(LoadFrom(), 0);  // the same path again: asked, then dropped
    ASSERT_EQ(Host.Count(), 1);
    // Windows counts the loads of a library: the second scan raised the count, and dropping that
    // duplicate must lower it by one, not unload the code that the first record points to.
    EXPECT_NE(GetModuleHandleW(ui::Wide(Folder.Path("tgood.spi")).c_str()), nullptr);
    char buffer[256] = {};
    EXPECT_GT(Host.GetPlugIn(0)->GetPluginInfo(0, buffer, 255), 0);
    Host.FreePlugIns();
    EXPECT_EQ(Host.Count(), 0);
    // Unmapped only when the count reaches zero, so this also shows that the second scan left no
    // load behind.
    EXPECT_EQ(GetModuleHandleW(ui::Wide(Folder.Path("tgood.spi")).c_str()), nullptr);
}

TEST_F(PluginHostTest, APluginThatNeverEndsItsFormatsIsAskedForAThousandPairs) {
    CopyPlugin(Folder, "tendless.spi");
    EXPECT_EQ(LoadFrom(), 1);
    // The host's own limit ends the questions here. Counted from zero, the thousandth pair is
    // number 999, and Extension holds that last one.
    EXPECT_EQ(Host.GetPlugIn(0)->Extensions.size(), 1000u);
    EXPECT_EQ(Host.GetPlugIn(0)->Extension, "*.E999");
}

TEST_F(PluginHostTest, LongPathsAndLongTextsStayWithinTheBuffers) {
    // A folder deep enough that a plug-in's path passes the 255 bytes offered to it, while
    // staying loadable (under 260 characters).
    const std::string base = Folder.Path("");
    // Pads the folder's path to exactly 200 characters. The temporary path must be shorter than
    // that, or the unsigned subtraction wraps.
    const std::string folder = base + std::string(200 - base.size(), 'd');
    CreateDirectoryW(ui::Wide(folder).c_str(), nullptr);
    // The name fills up what is left: 200 for the folder, 1 backslash, 52 letters and 4 for the
    // extension make 257, or 258 with the terminator.
    const std::string silent = folder + "\\" + std::string(257 - folder.size() - 1 - 4, 's') + ".spi";
    ASSERT_EQ(silent.size(), 257u);
    CopyFileW((TestPluginFolder() + L"tnoversion.spi").c_str(), ui::Wide(silent).c_str(), FALSE);
    CopyFileW((TestPluginFolder() + L"tlong.spi").c_str(), ui::Wide(folder + "\\tlong.spi").c_str(), FALSE);
    EXPECT_EQ(Host.LoadPlugIns(folder + "\\*.SPI"), 1);  // the silent one reports its cut path as version
    ASSERT_EQ(Host.Count(), 1);
    EXPECT_EQ(Host.GetPlugIn(0)->Name.size(), 254u);  // a 600-byte name cut to the buffer
    // Unload first, as a mapped library cannot be deleted; the files go before the folder because
    // RemoveDirectoryW takes only an empty one.
    Host.FreePlugIns();
    DeleteFileW(ui::Wide(silent).c_str());
    DeleteFileW(ui::Wide(folder + "\\tlong.spi").c_str());
    RemoveDirectoryW(ui::Wide(folder).c_str());
}

TEST_F(PluginHostTest, DecodesEachDepthKeepingThePicturesOwnFormat) {
    CopyPlugin(Folder, "tgood.spi");
    LoadFrom();
    const struct {
        int Bits;
        graphics::PixelFormat Format;
    } cases[] = {{8, graphics::PixelFormat::pf8bit}, {24, graphics::PixelFormat::pf24bit},
                 {32, graphics::PixelFormat::pf32bit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        // The 24-bit and 32-bit cases must replace this format, or their colours would be squeezed
        // into a palette.
        graphics::TBitmap bitmap(graphics::PixelFormat::pf8bit);  // what an earlier picture left
        ASSERT_TRUE(Decode(tpf::MakeTinyPicture(c.Bits, 5, 3, 0, Colour), bitmap));
        EXPECT_EQ(bitmap.Format(), c.Format);
        EXPECT_EQ(bitmap.Width(), 5);
        EXPECT_EQ(bitmap.Height(), 3);
        // Five pixels of 24 bits take 15 bytes in a row padded to 16, so a wrong row length would
        // show in the later rows.
        for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {2, 1}, {4, 2}}) EXPECT_EQ(bitmap.Pixel(x, y), AsTColor(Colour(x, y)));
        if (c.Bits == 8) {
            EXPECT_EQ(bitmap.Palette().size(), 256u);
        }
    }
}

TEST_F(PluginHostTest, TopDownResultsComeOutTheRightWayUp) {
    CopyPlugin(Folder, "ttopdown.spi");
    LoadFrom();
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 4, 6, 0, Colour), bitmap));
    EXPECT_EQ(bitmap.Height(), 6);
    // Both the first and the last row are checked. Upside down, pixel (1, 0) would carry row 5's
    // green of 100 instead of 0.
    EXPECT_EQ(bitmap.Pixel(1, 0), AsTColor(Colour(1, 0)));
    EXPECT_EQ(bitmap.Pixel(3, 5), AsTColor(Colour(3, 5)));
}

TEST_F(PluginHostTest, TheFirstPluginThatDecodesWinsAndFailuresArePassedOver) {
    for (const char* name : {"tgood.spi", "tgood2.spi", "tfail.spi", "trefuse.spi", "tnoissupported.spi"})
        CopyPlugin(Folder, name);
    // One call for each library fixes the order; a wildcard would leave it to the folder's
    // listing.
    for (const char* name : {"trefuse.spi", "tfail.spi", "tgood2.spi", "tgood.spi"}) LoadFrom(name);
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 3, 3, 0, Colour), bitmap));
    EXPECT_EQ(bitmap.Pixel(1, 1), graphics::MakeColor(0, 255, 0));  // the green one came first

    plugins::TSusiePlugIn other;
    other.LoadPlugIns(Folder.Path("tnoissupported.spi"));  // never asked: no IsSupported
    other.LoadPlugIns(Folder.Path("tfail.spi"));
    other.LoadPlugIns(Folder.Path("tgood.spi"));
    ASSERT_TRUE(other.LoadFromFile(Folder.Write("again.tpf", tpf::MakeTinyPicture(24, 3, 3, 0, Colour)), &bitmap));
    // The bitmap still held the green picture, so 10, 20, 77 here proves that the new decode
    // replaced it.
    EXPECT_EQ(bitmap.Pixel(1, 1), AsTColor(Colour(1, 1)));
}

TEST_F(PluginHostTest, NothingDecodesLeavesTheBitmapAlone) {
    graphics::TBitmap bitmap(graphics::PixelFormat::pf24bit);
    // The pictures offered are 3 pixels wide, so a width of 2 at the end shows that no failed
    // decode touched the bitmap.
    bitmap.SetSize(2, 2);
    EXPECT_FALSE(Decode(tpf::MakeTinyPicture(24, 3, 3, 0, Colour), bitmap));  // no plug-in at all
    CopyPlugin(Folder, "tgood.spi");
    LoadFrom();
    EXPECT_FALSE(Host.LoadFromFile(Folder.Write("junk.tpf", {'J', 'U', 'N', 'K'}), &bitmap));
    EXPECT_FALSE(Host.LoadFromFile(Folder.Write("empty.tpf", {}), &bitmap));
    EXPECT_FALSE(Host.LoadFromMemory(nullptr, 10, &bitmap));
    EXPECT_EQ(bitmap.Width(), 2);
    // A file that cannot be read is an exception, unlike one that no plug-in can decode, which is
    // a plain false.
    EXPECT_THROW(Host.LoadFromFile(Folder.Path("missing.tpf"), &bitmap), base::Exception);
}

TEST_F(PluginHostTest, ProgressReachesOnWorkingAndNeverStopsTheDecoder) {
    CopyPlugin(Folder, "tprogress.spi");
    LoadFrom();
    std::vector<std::pair<int, int>> reports;
    Host.OnWorking = [&](plugins::TSusiePlugIn* sender, int num, int denom) {
        EXPECT_EQ(sender, &Host);
        reports.emplace_back(num, denom);
    };
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 3, 3, 0, Colour), bitmap));
    // The callback returns nothing, so reporting cannot end the decode by itself: the five steps
    // from 0 to 4 must all arrive.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
}

TEST_F(PluginHostTest, HostileResultsArePassedOverToTheNextPlugin) {
    CopyPlugin(Folder, "thostile.spi");
    CopyPlugin(Folder, "tgood2.spi");
    LoadFrom("thostile.spi");
    LoadFrom("tgood2.spi");
    const graphics::TColor green = graphics::MakeColor(0, 255, 0);
    // The variant is written into the picture and tells the plug-in which malformed result to
    // return. The loop relies on the hostile values being consecutive.
    for (int variant = tpf::HostileHeaderSize0; variant <= tpf::HostileOverflowingSize; ++variant) {
        SCOPED_TRACE(variant);
        graphics::TBitmap bitmap;
        ASSERT_TRUE(Decode(tpf::MakeTinyPicture(8, 16, 16, static_cast<std::uint8_t>(variant), Colour), bitmap));
        EXPECT_EQ(bitmap.Pixel(3, 3), green);  // decoded by the next plug-in
        EXPECT_EQ(bitmap.Width(), 16);
    }
    // The counterpart: unusual but sound results must not be refused. If they were, tgood2 would
    // take over and the pixel would be green, not 30, 100, 77.
    for (int valid : {tpf::HostileCoreHeader, tpf::HostileValid}) {
        SCOPED_TRACE(valid);
        graphics::TBitmap bitmap;
        ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 16, 16, static_cast<std::uint8_t>(valid), Colour), bitmap));
        EXPECT_EQ(bitmap.Pixel(3, 5), AsTColor(Colour(3, 5)));
    }
}

TEST_F(PluginHostTest, APluginsFloatingPointStateNeverOutlivesItsCall) {
    CopyPlugin(Folder, "tfpu.spi");
    LoadFrom();
    ASSERT_EQ(Host.Count(), 1);
    // Called back from inside the plug-in, our code still rounds to nearest and never traps.
    int reports = 0;
    Host.OnWorking = [&](plugins::TSusiePlugIn*, int, int) {
        // Volatile keeps the compiler from working these out beforehand; the rounding and the
        // division must run under the floating-point state in force during the callback.
        volatile double almostThree = 2.7, none = 0.0;
        EXPECT_EQ(std::nearbyint(almostThree), 3.0);
        EXPECT_TRUE(std::isinf(1.0 / none));
        ++reports;
    };
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 3, 3, 0, Colour), bitmap));
    // Without a report the checks inside the callback would never have run, and the test would
    // pass for nothing.
    EXPECT_GT(reports, 0);
    // Unloading runs the library's exit code too, so the state is examined after it.
    Host.FreePlugIns();
    unsigned int x87 = 0;
    // A mask of 0 changes nothing and just reads the control word.
    _controlfp_s(&x87, 0, 0);
    EXPECT_EQ(x87 & _MCW_RC, static_cast<unsigned>(_RC_NEAR));
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    volatile double two = 2.7, zero = 0.0;
    EXPECT_EQ(std::nearbyint(two), 3.0);  // truncation would give 2
    EXPECT_TRUE(std::isinf(1.0 / zero));  // masked: no trap
}

TEST_F(PluginHostTest, PluginsOfTheCurrentFolderAreLoadedByTheirFullPath) {
    // Another library of the same name stands where the system looks before the current folder.
    TempFolder elsewhere;
    CopyPlugin(Folder, "tgood.spi", "same.spi");
    CopyPlugin(elsewhere, "tgood2.spi", "same.spi");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(ui::Wide(Folder.Path("")).c_str());
    // Puts the other folder into the system's search order and takes the current folder out of it.
    // Loading by the bare name same.spi would therefore find the green plug-in.
    SetDllDirectoryW(ui::Wide(elsewhere.Path("")).c_str());
    EXPECT_EQ(Host.LoadPlugIns("*.SPI"), 1);
    // The setting holds for the whole process, so it is withdrawn as soon as the load is done.
    SetDllDirectoryW(nullptr);
    ASSERT_EQ(Host.Count(), 1);
    EXPECT_EQ(Host.GetPlugIn(0)->FileName, "same.spi");  // as composed
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Host.LoadFromFile(Folder.Write("p.tpf", tpf::MakeTinyPicture(24, 3, 3, 0, Colour)), &bitmap));
    EXPECT_EQ(bitmap.Pixel(2, 1), AsTColor(Colour(2, 1)));  // not the green one
    Host.FreePlugIns();
    // Windows cannot remove a folder while it is a process's current one, so this must come before
    // Folder is destroyed.
    SetCurrentDirectoryW(previous);
}

TEST_F(PluginHostTest, AutoSusieScansTheCurrentFolderWhenLoaded) {
    CopyPlugin(Folder, "tgood.spi");
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    SetCurrentDirectoryW(ui::Wide(Folder.Path("")).c_str());
    // Loaded scans the current folder only when AutoSusie is set, so the same call gives no
    // plug-in here and one below.
    Host.Loaded();
    EXPECT_EQ(Host.Count(), 0);  // off by default
    Host.AutoSusie = true;
    Host.Loaded();
    EXPECT_EQ(Host.Count(), 1);
    Host.FreePlugIns();
    SetCurrentDirectoryW(previous);
}

TEST_F(PluginHostTest, DataIsPaddedWithZerosToWholeUnitsOf8KiB) {
    CopyPlugin(Folder, "ttail.spi");
    LoadFrom();
    graphics::TBitmap bitmap;
    const std::vector<std::uint8_t> file = tpf::MakeTinyPicture(24, 5, 7, 0, Colour);  // 115 bytes
    EXPECT_TRUE(Decode(file, bitmap));
    std::vector<std::uint8_t> stream = file;
    // The filler is not zero, so bytes taken from beyond the given count could be told from the
    // zero padding.
    stream.resize(3000, 0xEE);  // a stream holding more than the picture
    EXPECT_TRUE(Host.LoadFromStream(stream, static_cast<std::int32_t>(file.size()), &bitmap));
    EXPECT_EQ(bitmap.Pixel(4, 6), AsTColor(Colour(4, 6)));
    EXPECT_TRUE(Host.LoadFromStream(file, 1 << 30, &bitmap));  // a count past the stream is cut to it
    EXPECT_FALSE(Host.LoadFromStream(file, 0, &bitmap));
}

TEST_F(PluginHostTest, OneBlockHandedBackTwiceIsNoResultAndIsFreedOnce) {
    CopyPlugin(Folder, "tsamehandle.spi");
    CopyPlugin(Folder, "tgood2.spi");
    LoadFrom("tsamehandle.spi");
    LoadFrom("tgood2.spi");
    graphics::TBitmap bitmap;
    // Freeing a block twice may do its damage only at a later allocation, hence several rounds in
    // one process.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 4, 4, 0, Colour), bitmap));
        EXPECT_EQ(bitmap.Pixel(1, 1), graphics::MakeColor(0, 255, 0));
    }
}

TEST_F(PluginHostTest, AFailingPluginKeepsTheBlocksItLeftInTheVariables) {
    CopyPlugin(Folder, "tfailkeep.spi");
    CopyPlugin(Folder, "tgood2.spi");
    LoadFrom("tfailkeep.spi");
    LoadFrom("tgood2.spi");
    // The pointer leads into the plug-in's code and is valid only while Host keeps the library
    // loaded. The calling convention must match the export's.
    const auto intact = reinterpret_cast<int(__stdcall*)()>(
        reinterpret_cast<void*>(GetProcAddress(Host.GetPlugIn(0)->Handle(), "BlocksIntact")));
    ASSERT_NE(intact, nullptr);
    graphics::TBitmap bitmap;
    ASSERT_TRUE(Decode(tpf::MakeTinyPicture(24, 4, 4, 0, Colour), bitmap));
    EXPECT_EQ(bitmap.Pixel(1, 1), graphics::MakeColor(0, 255, 0));  // the next plug-in decoded it
    // After a failed call the handles left in the variables still belong to the plug-in: the host
    // must not free them, even though another plug-in then decoded the picture.
    EXPECT_EQ(intact(), 1);
}
