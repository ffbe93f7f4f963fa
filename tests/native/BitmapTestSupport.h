#pragma once
// Small pictures built in code for the bitmap and cut-out tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

#include "graphics/Bitmap.h"

namespace testpics {

using graphics::MakeColor;
using graphics::PixelFormat;
using graphics::RGBQuad;
using graphics::TBitmap;
using graphics::TColor;

constexpr TColor K = MakeColor(0, 0, 0);
constexpr TColor R = MakeColor(255, 0, 0);
constexpr TColor G = MakeColor(0, 255, 0);
constexpr TColor B = MakeColor(0, 0, 255);
constexpr TColor W = MakeColor(255, 255, 255);
constexpr TColor Y = MakeColor(255, 255, 0);

inline RGBQuad Quad(TColor c) {
    return RGBQuad{static_cast<std::uint8_t>(graphics::GetB(c)), static_cast<std::uint8_t>(graphics::GetG(c)),
                   static_cast<std::uint8_t>(graphics::GetR(c)), 0};
}

inline std::vector<RGBQuad> Quads(std::initializer_list<TColor> colors) {
    std::vector<RGBQuad> out;
    for (TColor c : colors) out.push_back(Quad(c));
    return out;
}

inline std::string ColorName(TColor c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", graphics::GetR(c), graphics::GetG(c), graphics::GetB(c));
    return text;
}

inline const char* FormatName(PixelFormat f) {
    switch (f) {
    case PixelFormat::pf1bit: return "1bit";
    case PixelFormat::pf4bit: return "4bit";
    case PixelFormat::pf8bit: return "8bit";
    case PixelFormat::pf16bit: return "16bit";
    case PixelFormat::pf24bit: return "24bit";
    case PixelFormat::pf32bit: return "32bit";
    }
    return "?";
}

// Palettes holding every test colour, in orders that differ per format, so copying indices
// instead of colours shows. The 1-bit palette holds red and blue only.
inline std::vector<RGBQuad> PaletteFor(PixelFormat f, bool reversed = false) {
    std::vector<RGBQuad> p;
    switch (f) {
    case PixelFormat::pf1bit: p = Quads({R, B}); break;
    case PixelFormat::pf4bit: p = Quads({G, Y, K, W, R, B}); break;
    case PixelFormat::pf8bit: p = Quads({W, B, K, G, R, Y}); break;
    default: return {};
    }
    if (reversed) std::reverse(p.begin(), p.end());
    return p;
}

inline TBitmap MakeBitmap(PixelFormat f, int width, int height, bool reversedPalette = false) {
    TBitmap bitmap(f);
    bitmap.SetPalette(PaletteFor(f, reversedPalette));
    bitmap.SetSize(width, height);
    return bitmap;
}

using ColorAt = std::function<TColor(int x, int y)>;

inline void Paint(TBitmap& bitmap, const ColorAt& color) {
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) bitmap.FillRect(graphics::Rect{x, y, x + 1, y + 1}, color(x, y));
}

// Compares every pixel, naming the first few that differ.
inline testing::AssertionResult PixelsAre(const TBitmap& bitmap, const ColorAt& expected) {
    std::string wrong;
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor got = bitmap.Pixel(x, y), want = expected(x, y);
            if (got == want) continue;
            if (++count <= 8)
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " + ColorName(got) +
                         " not " + ColorName(want) + ";";
        }
    }
    if (count == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << count << " pixels differ:" << wrong;
}

// A picture of letters, one colour each: K R G B W Y.
inline TColor Letter(char c) {
    switch (c) {
    case 'R': return R;
    case 'G': return G;
    case 'B': return B;
    case 'W': return W;
    case 'Y': return Y;
    default: return K;
    }
}

// 13 x 3, no row or column a mirror of another, red and blue side by side (wider than one
// byte of 1-bit pixels).
inline const char* const Pattern[3] = {
    "RBGWKYRBBGKWR",
    "BYRKGBWRKYGBR",
    "WGKRYBBRGWKYB",
};
constexpr int PatternWidth = 13, PatternHeight = 3;

// The pattern's colour at (x, y); for 1-bit pictures folded onto red and blue.
inline TColor PatternAt(int x, int y, bool twoColours = false) {
    const TColor c = Letter(Pattern[y][x]);
    if (!twoColours) return c;
    return (c == R || c == Y || c == W) ? R : B;
}

}  // namespace testpics
