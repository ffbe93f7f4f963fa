#pragma once
// Pixels with alpha shown over white, as every bundled decoder shows them: a saved cut-out has no
// alpha. The rounding is (value × alpha + 255 × (255 − alpha) + 127) / 255.
#include <cstdint>

namespace core {

// One value over white at an alpha.
std::uint8_t OverWhite(unsigned value, unsigned alpha);

// A premultiplied value (the colour already times alpha) over white: white adds what the alpha
// leaves.
inline std::uint8_t PremultipliedOverWhite(unsigned value, unsigned alpha) {
    const unsigned sum = value + 255u - alpha;
    return static_cast<std::uint8_t>(sum > 255u ? 255u : sum);
}

// Every value over white at every alpha, looked up: half the time of working it out per pixel.
struct OverWhiteTable {
    std::uint8_t At[256][256];  // [alpha][value]
    OverWhiteTable();
    static const OverWhiteTable& Get();
};

// A row of B, G, R, A pixels as B, G, R over white.
void CompositeRowOverWhite(const std::uint8_t* bgra, std::uint8_t* bgr, std::uint32_t width);

}  // namespace core
