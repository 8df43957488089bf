#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/framebuffer.h"
#include "core/painted_image.h"

namespace velmora {

// How a picture is sized to its target: shrunk to fit inside it (the box's rule), shrunk
// to cover it, stretched to it, or taken 1:1. No mode but stretch ever enlarges.
enum class Fit { Contain, Cover, Stretch, None };

// Where the fitted picture sits in its target, and for a picture larger than the target
// which part of it is kept.
enum class Anchor { TopLeft, Top, TopRight, Left, Centre, Right, BottomLeft, Bottom, BottomRight };

// A turn and mirror of a picture: first mirrored left to right (when `mirrored`), then
// turned clockwise by quarter_turns x 90 degrees. The eight of them are the picture's
// orientations (Exif's orientation values 1 to 8).
struct Orientation {
    int quarter_turns = 0;  // 0 to 3
    bool mirrored = false;

    bool operator==(const Orientation&) const = default;
    bool swaps_sides() const { return quarter_turns % 2 != 0; }
    // This orientation, then `next`.
    Orientation then(Orientation next) const;
    Orientation inverse() const;
    // Where pixel (x, y) of a width x height picture goes.
    void map(int width, int height, int& x, int& y) const;

    static Orientation turned(int degrees_clockwise) { return {(degrees_clockwise / 90) % 4, false}; }
    static Orientation flipped_left_to_right() { return {0, true}; }
    static Orientation flipped_top_to_bottom() { return {2, true}; }
    // Exif's orientation tag: how the stored picture is turned to be shown upright.
    // Values outside 1 to 8 leave the picture as it is.
    static Orientation from_exif(int value);
};

// Where and how a picture is painted. The defaults are the image box: the 176 x 220
// preview, the picture shrunk to fit at its top-left corner over the window background,
// transparency blended.
struct Placement {
    Size target{Framebuffer::kWidth, Framebuffer::kHeight};
    Fit fit = Fit::Contain;
    Anchor anchor = Anchor::TopLeft;
    TColor background = kWindowBackground;
    // Applied after the picture's own orientation where follows_exif is set.
    Orientation orientation;
    // The picture is first turned as its Exif orientation says.
    bool follows_exif = false;
    // Transparency kept (alpha in byte 3 of the painted pixels, nothing blended) instead
    // of blended over the background.
    bool keeps_alpha = false;
    // The frame is the target alone, without the box frame's white columns.
    bool frame_is_target = false;

    bool operator==(const Placement&) const = default;
    bool is_box() const { return *this == Placement{}; }
};

// The size of a width x height picture fitted to the target (see Fit). Products are
// 64-bit and divisions truncate, so a very flat picture can get a side of 0.
Size fitted_size(int width, int height, Size target, Fit fit);

// The offset of a picture of the given size in the target: where its top-left corner
// goes, negative where it is cut. A centred offset is rounded down (toward the top-left).
Size anchored_offset(Size picture, Size target, Anchor anchor);

}  // namespace velmora
