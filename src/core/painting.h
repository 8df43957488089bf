#pragma once

#include <vector>

#include "core/color.h"
#include "core/image.h"
#include "core/image_box.h"
#include "core/picture.h"

namespace velmora {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Where a picture goes in the box, anchored at the top-left corner: its own size when it
// fits, otherwise shrunk to fit with its aspect ratio kept (never enlarged). Products are
// 64-bit and divisions truncate, so a very flat picture can get a side of 0.
Size destination_size(int picture_width, int picture_height, int box_width = ImageBox::kWidth,
                      int box_height = ImageBox::kHeight);

// True when the image is drawn by blending over the background: it carries alpha and its
// alpha values include one from 1 to 254, or both 0 and 255. All-0 and all-255 alpha
// images are drawn opaque.
bool blends_with_alpha(const Image& image);

// Resamples an image to width x height by area averaging: every destination pixel is the
// average of the source pixels it covers, each weighted by how much of it is covered.
// Weights are exact fractions and the average is rounded once at the end. Alpha is
// ignored; the result holds colours (byte 3 zero), row-major.
std::vector<TColor> shrink_area_average(const Image& image, int width, int height);

// Paints the box as the window does: the background everywhere, then the picture (if any
// and not empty) in its destination rectangle.
void paint_picture(const Picture* picture, Framebuffer& framebuffer);

}  // namespace velmora
