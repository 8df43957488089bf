/*
 * Unpacks a 16-bit word into levels, the inverse of word_of for the same order, and widens them
 * for display. Word 0xF800 is red 31 under Rgb but blue 31 under Bgr.
 */
#include "core/colour_levels.h"

namespace velmora {

Levels levels_of(std::uint16_t word, ColourOrder order) {
    const auto high = std::uint8_t(word >> 11);
    const auto green = std::uint8_t((word >> 5) & 0x3F);
    const auto low = std::uint8_t(word & 0x1F);
    if (order == ColourOrder::Rgb)
        return {high, green, low};
    return {low, green, high};
}

TColor shown_colour(std::uint16_t word, ColourOrder order) {
    const Levels levels = levels_of(word, order);
    return rgb(widened_level(levels.red, kRedBlueBits), widened_level(levels.green, kGreenBits),
               widened_level(levels.blue, kRedBlueBits));
}

}  // namespace velmora
