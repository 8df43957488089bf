/*
 * Splits a colour into bytes and packs it to 16 bits by dropping low bits: red 255, green 128,
 * blue 0 becomes 0xFC00.
 */
#include "core/color.h"

namespace velmora {

void ColorToBytes(TColor color, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
    red = std::uint8_t(color & 0xFF);
    green = std::uint8_t((color >> 8) & 0xFF);
    blue = std::uint8_t((color >> 16) & 0xFF);
}

std::uint16_t ColorToRGB565(TColor color) {
    std::uint8_t red, green, blue;
    ColorToBytes(color, red, green, blue);
    return std::uint16_t(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

}  // namespace velmora
