// The main window started in the folder of the bundled plug-ins: its open dialog offers every
// bundled format, and it opens PNG and JPEG pictures and saves cut-outs of them.
#include <algorithm>

#include "Encoders.h"
#include "FormsFixture.h"
#include "PluginFolder.h"
#include "TempFolder.h"
#include "graphics/BmpReader.h"
#include "ui/FileDialogs.h"

using namespace spitest;

namespace {

// Each test runs with the real forms and no dialog on screen: the file dialog is replaced by a
// function that notes the request and hands back Answer.
class MainWindowPluginsTest : public FormsTest {
protected:
    void SetUp() override {
        // The program loads the plug-ins of the folder it starts in.
        wchar_t current[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, current);
        // The folder must be changed before the base SetUp, which starts the program, and is put
        // back right after it, so the test itself runs in the folder it was started from.
        ASSERT_TRUE(SetCurrentDirectoryW(ui::Wide(BundledPluginFolder()).c_str()));
        FormsTest::SetUp();
        SetCurrentDirectoryW(current);
        // The function keeps a pointer to this fixture, so it may be called only while the fixture
        // lives.
        ui::TheSeam().FileDialog = [this](const ui::FileDialogRequest& r) -> std::optional<std::string> {
            Requests.push_back(r);
            return Answer;
        };
    }
    void Load(const std::string& path) {
        // Answer is set before the click because the dialog is asked for during the click and
        // reads it then.
        Answer = path;
        ui::Guarded([] { Form1->Button1->Click(); });
        Pump();
    }
    void SaveAs(const std::string& path) {
        Answer = path;
        ui::Guarded([] { Form1->Button2->Click(); });
        Pump();
    }

    TempFolder Folder;
    std::optional<std::string> Answer;  // none: the dialog is cancelled
    std::vector<ui::FileDialogRequest> Requests;
};

// The designed pattern of the forms' tests as samples, top row first.
std::vector<std::uint8_t> PatternSamples(int width, int height) {
    std::vector<std::uint8_t> samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three bytes per pixel without row padding, so pixel (x, y) starts at (y * width + x)
            // * 3.
            const graphics::TColor c = PatternAt(x, y);
            samples.insert(samples.end(), {std::uint8_t(graphics::GetR(c)), std::uint8_t(graphics::GetG(c)),
                                           std::uint8_t(graphics::GetB(c))});
        }
    return samples;
}

// The largest difference in a single channel, not a sum: (10, 20, 30) against (12, 15, 30) gives
// 5.
int Distance(graphics::TColor a, graphics::TColor b) {
    return std::max({std::abs(graphics::GetR(a) - graphics::GetR(b)), std::abs(graphics::GetG(a) - graphics::GetG(b)),
                     std::abs(graphics::GetB(a) - graphics::GetB(b))});
}

}  // namespace

TEST_F(MainWindowPluginsTest, TheOpenDialogOffersEveryBundledFormat) {
    // Answer is still empty, so the dialog counts as cancelled and no picture is loaded; the
    // request with its filter is recorded all the same.
    ui::Guarded([] { Form1->Button1->Click(); });
    ASSERT_EQ(Requests.size(), 1u);
    // The entries come in the order the folder lists the plug-ins: the test takes them apart.
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t bar = Requests[0].Filter.find('|', at);
        parts.push_back(Requests[0].Filter.substr(at, bar - at));
        // The last piece has no bar after it. The length passed to substr is then huge and is cut
        // to the end of the string, so the piece is kept before the loop ends.
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    // Two parts for the entry of all pictures and two per plug-in: 2 + 2 * 6 = 14. Stopping here
    // on another count also keeps parts[i + 1] below within range.
    ASSERT_EQ(parts.size(), 2u + 2 * BundledPluginCount) << Requests[0].Filter;
    std::vector<std::string> patterns;
    for (std::size_t i = 2; i < parts.size(); i += 2) {
        EXPECT_EQ(parts[i], parts[i + 1] + "形式");
        patterns.push_back(parts[i + 1]);
    }
    std::string all = "*.BMP;*.SYS";
    // Joined before the sort below, because the combined entry has to list the patterns in the
    // same order as the single entries.
    for (const std::string& p : patterns) all += ";" + p;
    EXPECT_EQ(parts[0], "画像ファイル(" + all + ")");
    EXPECT_EQ(parts[1], all);
    std::sort(patterns.begin(), patterns.end());
    EXPECT_EQ(patterns, (std::vector<std::string>{"*.AVIF", "*.GIF", "*.HEIC;*.HEIF", "*.JPG;*.JPEG;*.JPE;*.JFIF",
                                                  "*.PNG", "*.WEBP"}));
}

TEST_F(MainWindowPluginsTest, PngAndJpegPicturesOpenAndTheirCutoutsSaveWithTheirPixels) {
    PngPicture png;
    png.Width = 400, png.Height = 300, png.ColourType = PNG_COLOR_TYPE_RGB, png.Depth = 8;
    for (const std::uint8_t s : PatternSamples(400, 300)) png.Samples.push_back(s);
    JpegPicture jpeg;
    // Best quality and full chroma keep the loss small enough for the tolerance of 6 below.
    jpeg.Width = 400, jpeg.Height = 300, jpeg.Quality = 100, jpeg.FullChroma = true;
    jpeg.Samples = PatternSamples(400, 300);
    const struct {
        const char* Name;
        std::vector<std::uint8_t> File;
        int Tolerance;  // JPEG keeps colours within a few steps
    } cases[] = {
        {"picture.png", WritePng(png), 0},
        {"picture.jpg", WriteJpeg(jpeg), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load(Folder.Write(c.Name, c.File));
        // Boxes[0] is evaluated only when the assertion fails, and then there is at least one box.
        ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
        const graphics::TBitmap& shown = Form1->Image1->Picture();
        ASSERT_EQ(shown.Width(), 400);
        ASSERT_EQ(shown.Height(), 300);
        EXPECT_LE(Distance(shown.Pixel(7, 250), PatternAt(7, 250)), c.Tolerance);
        EXPECT_EQ(Form1->ClientWidth(), 400 + 217);

        // The cut-out window's client area over picture pixel (250, 200): its lower right part lies off the picture.
        const POINT picture = Form1->Image1->ClientOrigin(), client = Form2->ClientOrigin();
        // The outer window moves by the distance its client area is off, so frame and caption need
        // no allowance. With the picture at (100, 80) and the client area at (30, 40), Left grows
        // by 100 + 250 - 30 = 320 and Top by 80 + 200 - 40 = 240.
        Form2->SetBounds(Form2->Left() + picture.x + 250 - client.x, Form2->Top() + picture.y + 200 - client.y,
                         Form2->Width(), Form2->Height());
        SaveAs(Folder.Path("cut.bmp"));
        ASSERT_TRUE(Boxes.empty()) << Boxes[0].Text;
        const std::vector<std::uint8_t> saved = Folder.Read("cut.bmp");
        graphics::TBitmap cut;
        graphics::ReadBmp(saved.data(), saved.size(), cut);
        ASSERT_EQ(cut.Width(), 320);
        ASSERT_EQ(cut.Height(), 240);
        int worst = 0;
        // The picture ends at 400 x 300, so 400 - 250 = 150 columns and 300 - 200 = 100 rows of
        // the cut-out show it.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 150; ++x) worst = std::max(worst, Distance(cut.Pixel(x, y), PatternAt(250 + x, 200 + y)));
        EXPECT_LE(worst, c.Tolerance);
        // The first pixel past the picture's right edge, then the first below its bottom edge: the
        // part of the cut-out off the picture is saved black.
        EXPECT_EQ(cut.Pixel(150, 0), graphics::clBlack);
        EXPECT_EQ(cut.Pixel(0, 100), graphics::clBlack);
    }
}
