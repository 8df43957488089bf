#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/encoding/box_frame.h"
#include "core/error.h"
#include "core/frame_export.h"
#include "core/image_box.h"

namespace velmora {

using FrameWords = std::vector<std::uint16_t>;

// The 16-bit words of RGB565 bytes in the byte order.
inline FrameWords words_of(std::span<const std::uint8_t> bytes, ByteOrder order = ByteOrder::Little) {
    FrameWords words(bytes.size() / 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto stored = std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        words[i] = order == ByteOrder::Little ? stored : std::uint16_t(stored << 8 | stored >> 8);
    }
    return words;
}

// What the display shows of an RGB565 word: each level widened to 8 bits by repeating its
// top bits below it.
inline TColor shown_colour(std::uint16_t word, ColourOrder order) {
    const int high = word >> 11, green = word >> 5 & 0x3F, low = word & 0x1F;
    const int red = order == ColourOrder::Rgb ? high : low, blue = order == ColourOrder::Rgb ? low : high;
    return rgb(std::uint8_t(red << 3 | red >> 2), std::uint8_t(green << 2 | green >> 4), std::uint8_t(blue << 3 | blue >> 2));
}

// The words of a raw frame file's 105,600 bytes.
inline FrameWords words_of_raw_frame(std::span<const std::uint8_t> bytes, ByteOrder order) {
    check_frame_size(bytes.size(), kFrameBytes, "frame");
    return words_of(bytes, order);
}

// A painted box's frame in an RGB565 encoding: its words, and the alpha plane's bytes.
struct BoxWords {
    FrameWords words;
    std::vector<std::uint8_t> alpha;
};

inline BoxWords box_words(ImageBox& box, const PixelEncoding& encoding, Rect area) {
    const BoxFrame frame(box, encoding, area);
    const std::vector<std::uint8_t> bytes = frame.all();
    const std::size_t words = frame.shape().planes.front().bytes();
    return {words_of(std::span(bytes).first(words)),
            std::vector<std::uint8_t>(bytes.begin() + std::ptrdiff_t(words), bytes.end())};
}

}  // namespace velmora
