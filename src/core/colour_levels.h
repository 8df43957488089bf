#pragma once

#include <cstdint>

#include "core/color.h"

namespace velmora {

// Which field of a word holds red: rgb puts red in bits 15-11 and blue in 4-0 (the frame
// as the window writes it); bgr swaps the two, for displays wired blue first.
enum class ColourOrder { Rgb, Bgr };

// The three levels a word carries: red and blue 0-31, green 0-63.
struct Levels {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Levels&) const = default;
};

inline constexpr int kRedBlueBits = 5;
inline constexpr int kGreenBits = 6;

// The level a channel byte packs to without dithering: its high bits.
constexpr std::uint8_t truncated_level(std::uint8_t value, int bits) { return std::uint8_t(value >> (8 - bits)); }

// The 8-bit value a display shows for a level: the level's bits repeated into the low
// bits (bit replication), so level 0 is 0 and the top level is 255.
constexpr std::uint8_t widened_level(int level, int bits) {
    return std::uint8_t((level << (8 - bits)) | (level >> (2 * bits - 8)));
}

constexpr Levels truncated_levels(TColor colour) {
    return {truncated_level(std::uint8_t(colour & 0xFF), kRedBlueBits),
            truncated_level(std::uint8_t((colour >> 8) & 0xFF), kGreenBits),
            truncated_level(std::uint8_t((colour >> 16) & 0xFF), kRedBlueBits)};
}

constexpr std::uint16_t word_of(Levels levels, ColourOrder order) {
    const int high = order == ColourOrder::Rgb ? levels.red : levels.blue;
    const int low = order == ColourOrder::Rgb ? levels.blue : levels.red;
    return std::uint16_t((high << 11) | (levels.green << 5) | low);
}

Levels levels_of(std::uint16_t word, ColourOrder order);

// The colour a display shows for a word: each level widened back to 8 bits.
TColor shown_colour(std::uint16_t word, ColourOrder order);

}  // namespace velmora
