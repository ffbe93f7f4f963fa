/*
 * Compares ResampleLanczos with a slow filter in doubles written out here, and its faster variants
 * with its own plain single-threaded run. Detailed makes the source, ReferenceWeights and
 * Reference compute the expected channels, and Compare reduces the differences to a
 * signal-to-noise ratio and a largest error. That comparison allows for rounding, whereas
 * SamePixels demands equal bytes across instruction sets and thread counts. Flat pictures, extreme
 * shapes, size limits and empty pictures have tests of their own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "graphics/Resample.h"
#include "graphics/ResampleKernels.h"

using graphics::PixelFormat;
using graphics::ResampleLanczos;
using graphics::ResampleOptions;
using graphics::RGBQuad;
using graphics::TBitmap;

namespace {

// A picture that punishes any misplaced or mis-weighted tap: noise, one-pixel lines and a ramp.
TBitmap Detailed(int width, int height, PixelFormat format, unsigned seed = 1) {
    // The C++ standard fixes this generator's sequence, so a seed gives the same picture on every
    // platform and a failure can be repeated.
    std::mt19937 random(seed);
    TBitmap b(format);
    if (format == PixelFormat::pf8bit) {
        std::vector<RGBQuad> palette(256);
        for (RGBQuad& q : palette)
            q = {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                 static_cast<std::uint8_t>(random()), 0};
        b.SetPalette(palette);
    } else if (format == PixelFormat::pf1bit) {
        b.SetPalette({{0, 0, 0, 0}, {255, 255, 255, 0}});
    }
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = b.Scanline(y);
        for (int x = 0; x < width; ++x) {
            // Columns 3, 10, 17 and so on, and rows 1, 6, 11 and so on.
            const bool line = x % 7 == 3 || y % 5 == 1;
            switch (format) {
            case PixelFormat::pf1bit:
                // The bit is set when exactly one of the two conditions holds, so lines are white
                // with about one pixel in eight missing, and the rest is black with as many
                // specks. Pixel 0 is the highest bit of its byte.
                if (line != (random() % 8 == 0)) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
                break;
            case PixelFormat::pf8bit: row[x] = static_cast<std::uint8_t>(line ? 0 : random()); break;
            default: {
                const int bytes = format == PixelFormat::pf32bit ? 4 : 3;
                // Lines are full blue and red without green. Elsewhere a ramp across the width
                // gets noise of up to 63, and a sum above 255 wraps in the cast, as 270 becomes
                // 14, which adds hard jumps.
                for (int c = 0; c < 3; ++c)
                    row[x * bytes + c] = static_cast<std::uint8_t>(line ? 255 * (c != 1) : (x * 255 / width + random() % 64));
                // Compare never looks at the fourth byte, but SamePixels does, so the variants
                // have to agree on this noise too.
                if (bytes == 4) row[x * 4 + 3] = static_cast<std::uint8_t>(random());
            }
            }
        }
    }
    return b;
}

// The filter written out plainly, in doubles, as the reference: across, then down, the picture
// between them held in 8 bits as the tools people compare with hold it.
double Lanczos(double x) {
    // At 0 the quotient would be 0 / 0, so its limit, 1, is given directly.
    const auto sinc = [](double t) { return t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t); };
    return std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
}

// weights[o][i]: how much source pixel i counts in output pixel o, the row summing to 1.
std::vector<std::vector<double>> ReferenceWeights(int from, int to) {
    // scale is the number of source pixels per output pixel. When shrinking, the filter is widened
    // by it so that no source pixel is skipped: from 100 to 50 it is 2, and the filter reaches 3 *
    // 2 = 6 source pixels each way. When enlarging, widen stays 1.
    const double scale = static_cast<double>(from) / to, widen = std::max(1.0, scale);
    std::vector<std::vector<double>> w(to, std::vector<double>(from, 0.0));
    for (int o = 0; o < to; ++o) {
        // Pixel centres lie at halves. At scale 2, output pixel 0 is centred at 1.0, midway
        // between source pixels 0 and 1 with centres 0.5 and 1.5.
        const double centre = (o + 0.5) * scale;
        double sum = 0;
        for (int i = 0; i < from; ++i) sum += w[o][i] = Lanczos((i + 0.5 - centre) / widen);
        // Near an edge part of the filter falls outside the picture; dividing by what is left
        // keeps the brightness there.
        for (double& v : w[o]) v /= sum;
    }
    return w;
}

// Channel c (0 blue, 1 green, 2 red) of every output pixel, row by row.
std::vector<double> Reference(const TBitmap& source, int width, int height, int c) {
    const auto wx = ReferenceWeights(source.Width(), width), wy = ReferenceWeights(source.Height(), height);
    std::vector<double> across(static_cast<size_t>(width) * source.Height());
    for (int y = 0; y < source.Height(); ++y)
        for (int o = 0; o < width; ++o) {
            double sum = 0;
            // Pixel keeps red in its lowest byte, so blue, channel 0, is shifted down by 16 and
            // red, channel 2, by 0.
            for (int i = 0; i < source.Width(); ++i)
                if (wx[o][i] != 0) sum += wx[o][i] * ((source.Pixel(i, y) >> (8 * (2 - c))) & 0xFF);
            // The filter has negative lobes, so beside a sharp edge a sum can leave the range 0 to
            // 255.
            across[static_cast<size_t>(y) * width + o] = std::clamp(std::round(sum), 0.0, 255.0);
        }
    std::vector<double> out(static_cast<size_t>(width) * height);
    for (int o = 0; o < height; ++o)
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int i = 0; i < source.Height(); ++i)
                if (wy[o][i] != 0) sum += wy[o][i] * across[static_cast<size_t>(i) * width + x];
            out[static_cast<size_t>(o) * width + x] = std::clamp(std::round(sum), 0.0, 255.0);
        }
    return out;
}

struct Difference {
    double Psnr;
    int Largest;
};

Difference Compare(const TBitmap& result, const TBitmap& source) {
    double squares = 0;
    int largest = 0;
    for (int c = 0; c < 3; ++c) {
        const std::vector<double> expected = Reference(source, result.Width(), result.Height(), c);
        for (int y = 0; y < result.Height(); ++y)
            for (int x = 0; x < result.Width(); ++x) {
                const int got = (result.Pixel(x, y) >> (8 * (2 - c))) & 0xFF;
                const double d = got - expected[static_cast<size_t>(y) * result.Width() + x];
                squares += d * d;
                largest = std::max(largest, static_cast<int>(std::abs(d)));
            }
    }
    const double mean = squares / (3.0 * result.Width() * result.Height());
    // Equal pictures would divide by zero, so they count as 99. A mean square of 1 gives about
    // 48.1 dB, and the 42 dB the tests ask for allows a mean square of about 4.1.
    return {mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean), largest};
}

std::string FormatName(PixelFormat f) { return std::to_string(graphics::BitsPerPixel(f)) + "-bit"; }

// Plain is always listed, the others only where Supported allows them. The kernels and the options
// have separate Isa types, so each is named in both.
std::vector<ResampleOptions::Isa> SupportedIsas() {
    std::vector<ResampleOptions::Isa> isas{ResampleOptions::Isa::Plain};
    if (graphics::resample::Supported(graphics::resample::Isa::Sse2)) isas.push_back(ResampleOptions::Isa::Sse2);
    if (graphics::resample::Supported(graphics::resample::Isa::Avx2)) isas.push_back(ResampleOptions::Isa::Avx2);
    return isas;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Format() != b.Format()) return false;
    // Covers the pixels alone, so row padding, which need not agree, is not compared.
    const size_t bytes = static_cast<size_t>(a.Width()) * graphics::BitsPerPixel(a.Format()) / 8;
    for (int y = 0; y < a.Height(); ++y)
        if (!std::equal(a.Scanline(y), a.Scanline(y) + bytes, b.Scanline(y))) return false;
    return true;
}

}  // namespace

TEST(ResampleLanczos, MatchesAPlainLanczosAtEveryFactorAndPixelFormat) {
    const PixelFormat formats[] = {PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pf8bit,
                                   PixelFormat::pf1bit};
    const int percents[] = {10, 13, 25, 50, 75, 90, 110, 150, 200};
    for (PixelFormat format : formats) {
        const TBitmap source = Detailed(157, 103, format);
        for (int percent : percents) {
            // Rounding gives the two directions slightly different factors: at 13 %, 157 becomes
            // 20 and 103 becomes 13.
            const int width = static_cast<int>(std::lround(157 * percent / 100.0));
            const int height = static_cast<int>(std::lround(103 * percent / 100.0));
            SCOPED_TRACE(FormatName(format) + " at " + std::to_string(percent) + " %");
            const TBitmap result = ResampleLanczos(source, width, height);
            ASSERT_EQ(result.Width(), width);
            ASSERT_EQ(result.Height(), height);
            // Blended colours are not in a source's palette, so palette pictures come out as
            // 24-bit.
            EXPECT_EQ(result.Format(), format == PixelFormat::pf32bit ? PixelFormat::pf32bit : PixelFormat::pf24bit);
            const Difference d = Compare(result, source);
            EXPECT_GE(d.Psnr, 42.0);
            EXPECT_LE(d.Largest, 8);
        }
    }
}

TEST(ResampleLanczos, EveryInstructionSetAndThreadCountGivesTheSameBytes) {
    // From 613 x 389 these shrink both ways, go down to a single column or row, and with {1000, 9}
    // enlarge across while shrinking down.
    const int sizes[][2] = {{40, 30}, {400, 300}, {31, 17}, {1, 77}, {77, 1}, {3, 2}, {1000, 9}};
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit, PixelFormat::pf8bit}) {
        // Wide enough that the vector loops and the thread split both take part.
        const TBitmap source = Detailed(613, 389, format, 7);
        for (const auto& size : sizes) {
            SCOPED_TRACE(FormatName(format) + " to " + std::to_string(size[0]) + "x" + std::to_string(size[1]));
            const TBitmap plain = ResampleLanczos(source, size[0], size[1], {ResampleOptions::Isa::Plain, 1});
            for (ResampleOptions::Isa isa : SupportedIsas())
                for (int threads : {1, 3}) {
                    SCOPED_TRACE("instruction set " + std::to_string(static_cast<int>(isa)) + ", threads " +
                                 std::to_string(threads));
                    EXPECT_TRUE(SamePixels(ResampleLanczos(source, size[0], size[1], {isa, threads}), plain));
                }
        }
    }
}

TEST(ResampleLanczos, AFlatPictureStaysExactlyFlat) {
    TBitmap flat(PixelFormat::pf24bit);
    flat.SetSize(123, 45);
    flat.FillRect({0, 0, 123, 45}, graphics::MakeColor(200, 100, 3));
    // The weights must add up to exactly one in the resampler's own arithmetic, or a flat colour
    // would drift by a step that the tolerance in the comparison with the reference would let
    // through. Sizes round down: at 33 %, 123 x 45 becomes 40 x 14.
    for (int percent : {10, 33, 90, 110, 200}) {
        const TBitmap result = ResampleLanczos(flat, 123 * percent / 100, 45 * percent / 100);
        for (int y = 0; y < result.Height(); ++y)
            for (int x = 0; x < result.Width(); ++x)
                ASSERT_EQ(result.Pixel(x, y), graphics::MakeColor(200, 100, 3)) << percent << "% at " << x << "," << y;
    }
}

TEST(ResampleLanczos, TinyAndExtremeShapes) {
    const struct {
        const char* Name;
        int FromWidth, FromHeight, ToWidth, ToHeight;
    } cases[] = {
        {"a row", 301, 1, 151, 1},
        {"a column", 1, 301, 1, 602},
        {"one pixel to many", 1, 1, 3, 2},
        {"smaller than the filter's reach", 3, 2, 6, 4},
        {"down to one pixel", 50, 40, 1, 1},
        {"one pixel across, shrinking down", 1, 90, 1, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
            const TBitmap source = Detailed(c.FromWidth, c.FromHeight, format, 3);
            const TBitmap result = ResampleLanczos(source, c.ToWidth, c.ToHeight);
            ASSERT_EQ(result.Width(), c.ToWidth);
            ASSERT_EQ(result.Height(), c.ToHeight);
            // The reference leaves out taps beyond the picture, so these shapes check the edge
            // handling above all: from a side of one pixel, a single weight of 1 remains.
            const Difference d = Compare(result, source);
            EXPECT_GE(d.Psnr, 42.0);
            EXPECT_LE(d.Largest, 8);
        }
    }
}

TEST(ResampleLanczos, TheLargestSideAndTooLargeAPicture) {
    // A row of the widest picture a bitmap may hold, made twice as wide: every column computed.
    TBitmap row(PixelFormat::pf24bit);
    row.SetSize(TBitmap::MaxSide / 2, 1);
    for (int x = 0; x < row.Width(); ++x) row.FillRect({x, 0, x + 1, 1}, graphics::MakeColor(x % 256, 0, 255 - x % 256));
    const TBitmap wide = ResampleLanczos(row, TBitmap::MaxSide, 1);
    ASSERT_EQ(wide.Width(), TBitmap::MaxSide);
    // Output columns 2000 and 2001 both fall within source column 1000, whose red is 1000 % 256 =
    // 232, far enough from the jump from 255 to 0 that the filter does not overshoot there.
    for (int x : {0, 2 * 1000, 2 * 1000 + 1, TBitmap::MaxSide - 1})
        EXPECT_NEAR(graphics::GetR(wide.Pixel(x, 0)), (x / 2) % 256, 8) << x;

    EXPECT_THROW(ResampleLanczos(row, TBitmap::MaxSide + 1, 1), base::OutOfResources);
    TBitmap small(PixelFormat::pf24bit);
    small.SetSize(20, 20);
    EXPECT_THROW(ResampleLanczos(small, 20000, 20000), base::OutOfResources);  // 1.2 GB of pixels
}

TEST(ResampleLanczos, EmptyInEmptyOut) {
    TBitmap empty(PixelFormat::pf24bit);
    EXPECT_TRUE(ResampleLanczos(empty, 0, 0).Empty());
    const TBitmap some = Detailed(5, 5, PixelFormat::pf24bit);
    // One zero side is enough for an empty result, even from a source that has pixels.
    const TBitmap none = ResampleLanczos(some, 0, 3);
    EXPECT_TRUE(none.Empty());
}
