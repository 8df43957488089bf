#pragma once

#include <vector>

#include "core/color.h"

namespace velmora {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle of pixels: its top-left corner and its size.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
    bool empty() const { return width <= 0 || height <= 0; }
};

// One image as the box draws it in its destination rectangle, over the background.
struct PaintedImage {
    Size size;                  // the destination rectangle (the part of it inside the target)
    std::vector<TColor> pixels;  // size.width x size.height, row-major
    // Where that rectangle's top-left corner is in the target: (0, 0) in the box.
    int left = 0;
    int top = 0;
};

}  // namespace velmora
