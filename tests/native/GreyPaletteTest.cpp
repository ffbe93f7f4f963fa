/*
 * Checks that grey palettes of 2, 16 and 256 entries run evenly from black to white.
 */
#include <gtest/gtest.h>

#include "graphics/GreyPalette.h"

using graphics::RGBQuad;

TEST(GreyPalette, EvenGreysFromBlackToWhite) {
    const auto grey = [](int level) {
        const auto v = static_cast<std::uint8_t>(level);
        return RGBQuad{v, v, v, 0};
    };
    EXPECT_EQ(graphics::GreyPalette(2), (std::vector<RGBQuad>{grey(0), grey(255)}));
    const std::vector<RGBQuad> sixteen = graphics::GreyPalette(16);
    ASSERT_EQ(sixteen.size(), 16u);
    // Sixteen greys have 15 steps between them, and 255 / 15 is 17.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sixteen[i], grey(i * 17)) << i;
    const std::vector<RGBQuad> full = graphics::GreyPalette(256);
    ASSERT_EQ(full.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(full[i], grey(i)) << i;
}
