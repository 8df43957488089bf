#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/colour_levels.h"
#include "core/dither.h"
#include "core/frame_export.h"
#include "core/image_box.h"
#include "core/painting.h"

namespace velmora {

// What becomes of transparency kept in the painted pixels (byte 3): nothing (the box
// blends it), a key word for every pixel less opaque than a threshold, or a plane of
// alpha bytes after the words (the RGB565A8 layout).
enum class AlphaOutput { None, Key, A8 };

// How the converter packs a frame's words; the defaults give the frame the window writes.
struct PackOptions {
    ColourOrder colour_order = ColourOrder::Rgb;
    Dither dither = Dither::None;
    AlphaOutput alpha = AlphaOutput::None;
    TColor key = 0;           // with AlphaOutput::Key: the key colour
    int key_threshold = 128;  // and the alpha below which a pixel takes it
    bool operator==(const PackOptions&) const = default;
};

// 220 rows of 240 words (or the placement's size), row-major from the top-left.
using FrameWords = std::vector<std::uint16_t>;

// The word next to `word` that differs from it: one green level up, or down from the top.
constexpr std::uint16_t next_word(std::uint16_t word) {
    const int green = (word >> 5) & 0x3F;
    return std::uint16_t((word & ~0x07E0) | ((green < 0x3F ? green + 1 : green - 1) << 5));
}

// The part of the box, from its top-left corner, that holds the picture's own pixels:
// a bitmap is read from its own pixels (its top-left 176 x 220 at most), every other kind
// from the preview, where it fills its destination rectangle.
Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height);

// The frame's words for a painted box, packed a row at a time: columns 0-175 from
// box.Canvas().Pixels(x, y), columns 176-239 white. A picture painted with a placement
// that makes the frame its target gives the target's size, every column from the canvas. Dithering changes only the pixels
// inside picture_area; the background around the picture is packed exactly as without
// it. Only a dithered picture area is held whole (its levels, made here); every other
// row is read from the box when it is packed, so the box must stay as it is meanwhile.
class FrameRows {
public:
    FrameRows(ImageBox& box, const PackOptions& options, Size picture_area);
    FrameRows(ImageBox& box, const PackOptions& options, Rect picture_area);

    int width() const { return width_; }
    int height() const { return height_; }
    bool has_alpha_plane() const { return options_.alpha == AlphaOutput::A8; }

    // Row y's width() words, 0 <= y < height().
    void pack(int y, std::span<std::uint16_t> words) const;
    // Row y's alpha bytes (AlphaOutput::A8): 255 for every pixel without alpha.
    void pack_alpha(int y, std::span<std::uint8_t> alpha) const;
    // Every row.
    FrameWords all() const;
    std::vector<std::uint8_t> all_alpha() const;

private:
    void read_row(int y, std::vector<TColor>& row) const;

    const Surface& canvas_;
    PackOptions options_;
    int width_ = kFrameWidth, height_ = kFrameHeight;
    int columns_;                  // read from the canvas; the rest are white
    Rect dithered_;                // the dithered part of the picture area, empty without dithering
    std::vector<Levels> levels_;  // its levels, row-major
    std::uint16_t key_word_ = 0;
};

// The picture's part of its frame: where FrameRows dithers.
Rect picture_rect(const Picture& picture);

}  // namespace velmora
