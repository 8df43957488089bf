#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "core/packed/packed_reader.h"
#include "core/packed/packed_writer.h"

namespace velmora {

// What --inspect FILE alone prints of a packed file: its layout, each frame's method,
// size and delay, and the whole against the raw frames. Every frame is decoded (one at a
// time), so a file the decoder refuses is an Error.
std::string packed_summary(PackedFrames& frames, const std::string& name);

}  // namespace velmora
