/*
 * Checks that red, green, blue and alpha pack into one 32-bit value with alpha in the top byte, so
 * memory on a little-endian machine holds blue, green, red, alpha.
 */
#include "engine/kestrum/color.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(KestrumColor, BytesLieBlueGreenRedAlpha)
{
    const Color color(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(0x44112233u, color.value);
    unsigned char bytes[4];
    std::memcpy(bytes, &color, sizeof bytes);
    EXPECT_EQ(0x33, bytes[0]);
    EXPECT_EQ(0x22, bytes[1]);
    EXPECT_EQ(0x11, bytes[2]);
    EXPECT_EQ(0x44, bytes[3]);
    EXPECT_EQ(0x11, color.red());
    EXPECT_EQ(0x22, color.green());
    EXPECT_EQ(0x33, color.blue());
    EXPECT_EQ(0x44, color.alpha());
    EXPECT_EQ(Color(0x44112233u), color);
}

} // namespace
