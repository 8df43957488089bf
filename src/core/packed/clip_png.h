#pragma once

#include <cstdint>
#include <vector>

#include "core/packed/packed_reader.h"

namespace velmora {

// What a packed file shows: one frame as a PNG, several as an animated PNG (each frame
// shown for its delay, the clip played as often as the file says). Colours are the words
// widened back to 8 bits, as a preview shows them; with alpha the PNG has it too.
std::vector<std::uint8_t> clip_png(const UnpackedClip& clip);

}  // namespace velmora
