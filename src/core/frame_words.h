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

// How the converter packs a frame's words; the defaults give the frame the window writes.
struct PackOptions {
    ColourOrder colour_order = ColourOrder::Rgb;
    Dither dither = Dither::None;
    bool operator==(const PackOptions&) const = default;
};

// 220 rows of 240 words, row-major from the top-left.
using FrameWords = std::vector<std::uint16_t>;

// The part of the box, from its top-left corner, that holds the picture's own pixels:
// a bitmap is read from its own pixels (its top-left 176 x 220 at most), every other kind
// from the preview, where it fills its destination rectangle.
Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height);

// The frame's words for a painted box, packed a row at a time: columns 0-175 from
// box.Canvas().Pixels(x, y), columns 176-239 white. Dithering changes only the pixels
// inside picture_area; the background around the picture is packed exactly as without
// it. Only a dithered picture area is held whole (its levels, made here); every other
// row is read from the box when it is packed, so the box must stay as it is meanwhile.
class FrameRows {
public:
    FrameRows(ImageBox& box, const PackOptions& options, Size picture_area);

    // Row y's 240 words, 0 <= y < 220.
    void pack(int y, std::span<std::uint16_t, kFrameWidth> words) const;
    // Every row.
    FrameWords all() const;

private:
    const Surface& canvas_;
    ColourOrder colour_order_;
    Size dithered_;                // the dithered part of the picture area, 0 x 0 without dithering
    std::vector<Levels> levels_;  // its levels, row-major
};

}  // namespace velmora
