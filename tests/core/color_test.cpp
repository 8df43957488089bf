/*
 * Checks colour conversion against fixed values: packing into a 16-bit 5-6-5 word, and splitting
 * into bytes with red taken from the lowest.
 */
#include <gtest/gtest.h>

#include "core/color.h"

namespace velmora {
namespace {

// rgb(8, 4, 8) leaves one unit per channel, 1 << 11 | 1 << 5 | 1 = 0x0821; rgb(7, 3, 7) loses
// every bit.
TEST(ColorToRGB565, PacksTheHighBitsOfEachChannel) {
    struct Case {
        TColor color;
        std::uint16_t word;
    } cases[] = {
        {rgb(0, 0, 0), 0x0000},     {rgb(255, 255, 255), 0xFFFF}, {kInvalidColor, 0xFFFF},
        {rgb(255, 0, 0), 0xF800},   {rgb(0, 255, 0), 0x07E0},     {rgb(0, 0, 255), 0x001F},
        {rgb(128, 128, 128), 0x8410}, {rgb(192, 192, 192), 0xC618}, {rgb(7, 3, 7), 0x0000},
        {rgb(8, 4, 8), 0x0821},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorToRGB565(c.color), c.word) << std::hex << c.color;
}

TEST(ColorToBytes, SplitsRedGreenBlueAndIgnoresByte3) {
    std::uint8_t red = 0, green = 0, blue = 0;
    ColorToBytes(0xAA332211u, red, green, blue);
    EXPECT_EQ(red, 0x11);
    EXPECT_EQ(green, 0x22);
    EXPECT_EQ(blue, 0x33);
}

}  // namespace
}  // namespace velmora
