#pragma once

#include <memory>

#include "core/animation/frame_source.h"
#include "core/byte_source.h"

namespace velmora {

// A PNG file's frames: with an animation control chunk, each frame control chunk's image
// (the default image when its control chunk comes first, frame data chunks otherwise) is
// decoded by the PNG reader as a small PNG of its own and composited with its blend and
// disposal operations; a PNG without animation chunks is one frame.
std::unique_ptr<FrameSource> open_apng_frames(std::unique_ptr<ByteSource> file, const Limits& limits = {});

}  // namespace velmora
