#pragma once

#include <memory>

#include "core/animation/frame_source.h"
#include "core/byte_source.h"

namespace velmora {

// A GIF file's frames through giflib, one image at a time: each image goes onto the
// logical screen with its transparent colour left out, and is disposed of as its graphic
// control extension says (2 clears its rectangle, 3 restores it). The background colour
// is never painted.
std::unique_ptr<FrameSource> open_gif_frames(std::unique_ptr<ByteSource> file, const Limits& limits = {});

}  // namespace velmora
