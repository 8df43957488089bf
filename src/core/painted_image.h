#pragma once

#include <vector>

#include "core/color.h"

namespace velmora {

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// One image as the box draws it in its destination rectangle, over the background.
struct PaintedImage {
    Size size;                  // the destination rectangle, anchored at (0, 0)
    std::vector<TColor> pixels;  // size.width x size.height, row-major
};

}  // namespace velmora
