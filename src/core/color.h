#pragma once

#include <cstdint>

namespace velmora {

// A colour as the image box's pixel read returns it: 0x00BBGGRR, red in byte 0.
using TColor = std::uint32_t;

// What a read yields for a point that the surface cannot supply.
inline constexpr TColor kInvalidColor = 0xFFFFFFFFu;

// Packs red, green and blue bytes into a colour (byte 3 left zero).
constexpr TColor rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return TColor(red) | (TColor(green) << 8) | (TColor(blue) << 16);
}

void ColorToBytes(TColor color, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue);

// Red in bits 15-11, green in 10-5, blue in 4-0, each the high bits of its byte;
// byte 3 of the colour is ignored.
std::uint16_t ColorToRGB565(TColor color);

}  // namespace velmora
