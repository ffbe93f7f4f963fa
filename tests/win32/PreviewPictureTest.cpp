#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "graphics/BmpWriter.h"
#include "graphics/JpegWriter.h"
#include "ui/Gdi.h"
#include "ui/PreviewPicture.h"

namespace {

using graphics::MakeColor;
using graphics::TBitmap;
using graphics::TColor;
using Bytes = std::vector<std::uint8_t>;

constexpr TColor Red = MakeColor(255, 0, 0), Green = MakeColor(0, 255, 0), Blue = MakeColor(0, 0, 255);
constexpr TColor White = MakeColor(255, 255, 255);

// Red left, blue right, a green square at the top left: mirrored, upside down or with red and
// blue swapped it looks different.
TBitmap Layout(int width, int height) {
    TBitmap bitmap(graphics::PixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    bitmap.FillRect({0, 0, width / 2, height}, Red);
    bitmap.FillRect({width / 2, 0, width, height}, Blue);
    bitmap.FillRect({0, 0, width / 4, height / 2}, Green);
    return bitmap;
}

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(Bytes& out, unsigned value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A 16 x 16 icon of 32 bits: red left, blue right, the top-left quarter transparent (by its
// alpha and its mask alike).
Bytes IconFile() {
    constexpr int Side = 16, MaskStride = 4;
    const auto transparent = [](int x, int y) { return x < 8 && y < 8; };
    Bytes out;
    Put16(out, 0), Put16(out, 1), Put16(out, 1);  // reserved, icon, one picture
    const unsigned size = 40 + Side * Side * 4 + Side * MaskStride;
    out.insert(out.end(), {Side, Side, 0, 0}), Put16(out, 1), Put16(out, 32), Put32(out, size), Put32(out, 22);
    Put32(out, 40), Put32(out, Side), Put32(out, 2 * Side), Put16(out, 1), Put16(out, 32);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    for (int y = Side - 1; y >= 0; --y)  // bottom-up, B G R A
        for (int x = 0; x < Side; ++x) {
            if (transparent(x, y)) out.insert(out.end(), {0, 0, 0, 0});
            else if (x < 8) out.insert(out.end(), {0, 0, 255, 255});
            else out.insert(out.end(), {255, 0, 0, 255});
        }
    for (int y = Side - 1; y >= 0; --y) {
        out.push_back(transparent(0, y) ? 0xFF : 0x00);
        out.insert(out.end(), {0, 0, 0});
    }
    return out;
}

void FillWith(HDC dc, RECT rect, TColor color) {
    const ui::BrushHandle brush(CreateSolidBrush(color));
    FillRect(dc, &rect, brush.get());
}

// 96 x 48 pixels at 96 dpi (its frame is 25.4 x 12.7 mm): red left, blue top right, the
// bottom right left undrawn.
void WriteEnhancedMetafile(const std::string& path) {
    const RECT frame{0, 0, 2540, 1270};
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    FillWith(dc, {0, 0, 48, 48}, Red);
    FillWith(dc, {48, 0, 96, 24}, Blue);
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    DeleteEnhMetaFile(CopyEnhMetaFileW(metafile, ui::Wide(path).c_str()));
    DeleteEnhMetaFile(metafile);
}

// A Windows metafile drawn in a box of 1440 x 720 units, with the placeable header saying
// `inch` of them make an inch: red left, blue top right, the bottom right undrawn.
Bytes PlaceableMetafile(int inch, int boxWidth = 1440, int boxHeight = 720) {
    HDC dc = CreateMetaFileW(nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetWindowExtEx(dc, 1440, 720, nullptr);
    SelectObject(dc, GetStockObject(NULL_PEN));
    const ui::BrushHandle red(CreateSolidBrush(Red)), blue(CreateSolidBrush(Blue));
    SelectObject(dc, red.get());
    Rectangle(dc, 0, 0, 721, 721);
    SelectObject(dc, blue.get());
    Rectangle(dc, 720, 0, 1441, 361);
    HMETAFILE metafile = CloseMetaFile(dc);
    Bytes records(GetMetaFileBitsEx(metafile, 0, nullptr));
    GetMetaFileBitsEx(metafile, static_cast<UINT>(records.size()), records.data());
    DeleteMetaFile(metafile);

    Bytes out;
    Put32(out, 0x9AC6CDD7);
    for (unsigned word : {0u, 0u, 0u, unsigned(boxWidth), unsigned(boxHeight), unsigned(inch), 0u, 0u}) Put16(out, word);
    unsigned checksum = 0;
    for (size_t i = 0; i < 20; i += 2) checksum ^= out[i] | (out[i + 1] << 8);
    Put16(out, checksum);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

struct Spot {
    int X, Y;
    TColor Color;
};

bool Near(TColor a, TColor b, int tolerance) {
    return std::abs(graphics::GetR(a) - graphics::GetR(b)) <= tolerance &&
           std::abs(graphics::GetG(a) - graphics::GetG(b)) <= tolerance &&
           std::abs(graphics::GetB(a) - graphics::GetB(b)) <= tolerance;
}

}  // namespace

TEST(PreviewPictureTest, EachKindOfPictureByItsExtensionAndNothingForTheRest) {
    TempFolder folder;
    const TColor face = ui::ButtonFaceColor();
    Bytes brokenBmp = graphics::WriteBmp(Layout(8, 8));
    brokenBmp[0] = 'X';
    const Bytes jpeg = graphics::WriteJpeg(Layout(64, 32));
    WriteEnhancedMetafile(folder.Path("drawing.emf"));
    const struct {
        std::string Name;
        std::optional<Bytes> Content;  // none: made otherwise, or missing
        int Width = 0, Height = 0;     // 0: no preview
        std::vector<Spot> Spots = {};
        int Tolerance = 0;
    } cases[] = {
        {"picture.bmp", graphics::WriteBmp(Layout(40, 30)), 40, 30, {{2, 2, Green}, {2, 25, Red}, {37, 2, Blue}}},
        {"PICTURE.DIB", graphics::WriteBmp(Layout(20, 10)), 20, 10, {{1, 1, Green}, {1, 8, Red}, {18, 1, Blue}}},
        {"photo.jpg", jpeg, 64, 32, {{4, 4, Green}, {4, 28, Red}, {60, 4, Blue}}, 16},
        {"photo.Jpeg", jpeg, 64, 32, {{4, 4, Green}, {60, 28, Blue}}, 16},
        {"icon.ico", IconFile(), 16, 16, {{2, 2, face}, {2, 13, Red}, {13, 2, Blue}, {13, 13, Blue}}},
        // Metafiles are drawn on white.
        {"drawing.emf", std::nullopt, 96, 48, {{10, 10, Red}, {10, 40, Red}, {86, 10, Blue}, {86, 40, White}}},
        {"drawing.WMF", PlaceableMetafile(1440), 96, 48, {{10, 10, Red}, {10, 40, Red}, {86, 10, Blue}, {86, 40, White}}},
        {"half.wmf", PlaceableMetafile(2880), 48, 24, {{5, 5, Red}, {43, 5, Blue}, {43, 20, White}}},
        // Never drawn: each side is bounded.
        {"poster.wmf", PlaceableMetafile(1, 5000, 100)},
        {"logo.sys", graphics::WriteBmp(Layout(8, 8))},
        {"notes.txt", Bytes{'h', 'i'}},
        {"no-extension", graphics::WriteBmp(Layout(8, 8))},
        {"broken.bmp", brokenBmp},
        {"empty.bmp", Bytes{}},
        {"cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"broken.ico", Bytes{0, 0, 1, 0, 1, 0, 16, 16}},
        {"broken.emf", Bytes(200, 0x41)},
        {"broken.wmf", Bytes(200, 0x41)},
        {"missing.bmp", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Content) folder.Write(c.Name, *c.Content);
        const std::optional<TBitmap> picture = ui::LoadPreviewPicture(folder.Path(c.Name));
        if (c.Width == 0) {
            EXPECT_FALSE(picture.has_value());
            continue;
        }
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->Width(), c.Width);
        EXPECT_EQ(picture->Height(), c.Height);
        for (const Spot& s : c.Spots) {
            const TColor got = picture->Pixel(s.X, s.Y);
            EXPECT_TRUE(Near(got, s.Color, c.Tolerance))
                << "(" << s.X << "," << s.Y << ") is " << std::hex << got << " not " << s.Color;
        }
    }
}

// The preview pane's pictures are read at about the size they are shown (a 165 x 170 pane shows
// a 2400 x 1600 photo at 165 x 110: the JPEG at an eighth, 300 x 200), from the file a piece at a
// time: this one's data are more than one read takes.
TEST(PreviewPictureTest, PanePicturesComeAtAboutTheSizeTheyAreShown) {
    TempFolder folder;
    TBitmap photo = Layout(2400, 1600);
    std::uint32_t noise = 1;
    for (int y = 0; y < photo.Height(); ++y) {
        std::uint8_t* p = photo.Scanline(y);
        for (int i = 0; i < 3 * photo.Width(); ++i) {
            noise = noise * 1103515245 + 12345;
            p[i] = static_cast<std::uint8_t>(std::clamp(p[i] + static_cast<int>(noise >> 27) - 16, 0, 255));
        }
    }
    const Bytes jpeg = graphics::WriteJpeg(photo);
    ASSERT_GT(jpeg.size(), 512u << 10);
    folder.Write("photo.jpg", jpeg);
    folder.Write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)));
    folder.Write("photo.bmp", graphics::WriteBmp(Layout(2400, 1600)));
    const struct {
        const char* Name;
        int Width = 0, Height = 0;  // 0: no preview
    } cases[] = {{"photo.jpg", 300, 200}, {"photo.bmp", 330, 220}, {"cut.jpg"}};  // BMP: twice the shown size
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<ui::PanePicture> pane = ui::LoadPanePicture(folder.Path(c.Name), 165, 170);
        if (c.Width == 0) {
            EXPECT_FALSE(pane.has_value());
            continue;
        }
        ASSERT_TRUE(pane.has_value());
        EXPECT_EQ(pane->Width, 2400);
        EXPECT_EQ(pane->Height, 1600);
        const TBitmap& picture = pane->Picture;
        ASSERT_EQ(picture.Width(), c.Width);
        ASSERT_EQ(picture.Height(), c.Height);
        const int w = c.Width, h = c.Height;
        for (const Spot& s : {Spot{w / 8, h / 4, Green}, Spot{w / 8, 3 * h / 4, Red}, Spot{7 * w / 8, h / 4, Blue},
                              Spot{7 * w / 8, 3 * h / 4, Blue}}) {
            const TColor got = picture.Pixel(s.X, s.Y);
            EXPECT_TRUE(Near(got, s.Color, 24)) << "(" << s.X << "," << s.Y << ") is " << std::hex << got;
        }
    }
}
