#pragma once

#include <cstdint>
#include <vector>

#include "core/colour_levels.h"
#include "core/frame_export.h"
#include "core/frame_words.h"

namespace velmora {

// A 240 x 220 (or width x height) 8-bit RGB PNG of what the display shows for the frame:
// every word's levels widened back to 8 bits, so the banding of the packing is visible.
// With `alpha` (one byte per word) each pixel is shown over a grey checkerboard of
// 8 x 8 squares as that alpha says.
std::vector<std::uint8_t> preview_png(const FrameWords& words, ColourOrder order, int width = kFrameWidth,
                                      int height = kFrameHeight, const std::vector<std::uint8_t>* alpha = nullptr);

}  // namespace velmora
