#pragma once

#include <cstdint>
#include <vector>

#include "core/colour_levels.h"
#include "core/frame_words.h"

namespace velmora {

// A 240 x 220 8-bit RGB PNG of what the display shows for the frame: every word's levels
// widened back to 8 bits, so the banding of the packing is visible.
std::vector<std::uint8_t> preview_png(const FrameWords& words, ColourOrder order);

}  // namespace velmora
