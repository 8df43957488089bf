#pragma once

#include <vector>

#include "core/color.h"
#include "core/colour_levels.h"

namespace velmora {

enum class Dither { None, FloydSteinberg, Ordered };

// The levels for a width x height block of colours (row-major, byte 3 ignored), each
// channel dithered on its own so that over an area the widened levels average to the
// colours given. The block's position is its top-left corner at (0, 0) of the frame,
// which anchors the ordered pattern. Deterministic: the same block gives the same levels
// everywhere. A colour the display shows exactly keeps its truncated levels under every
// dither, and Dither::None gives the truncated levels of every colour.
std::vector<Levels> dithered_levels(const std::vector<TColor>& colours, int width, int height, Dither dither);

}  // namespace velmora
