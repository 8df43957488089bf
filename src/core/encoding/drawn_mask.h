#pragma once

#include <cstdint>
#include <vector>

#include "core/encoding/box_frame.h"

namespace velmora {

// Which pixels of a frame are drawn, as Adafruit GFX's masks hold it: a bit a pixel, rows
// from the top each starting on a byte, the leftmost pixel in a byte's highest bit, 1 where
// the pixel is drawn: where it is not the key colour (--alpha key=), or where its alpha is
// at least 128 (--alpha a8). Every pixel is drawn without either.
std::vector<std::uint8_t> drawn_mask(const BoxFrame& frame);

}  // namespace velmora
