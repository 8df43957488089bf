#pragma once

#include <memory>

#include "core/animation/frame_source.h"
#include "core/byte_source.h"

namespace velmora {

// A WebP file's frames: the chunks are walked here, a frame at a time (the file is never
// held whole), each frame's image is decoded by libwebp and composited with its blend and
// disposal flags; a still WebP is one frame. The background colour is never painted.
std::unique_ptr<FrameSource> open_webp_frames(std::unique_ptr<ByteSource> file, const Limits& limits = {});

// The orientation tag of a WebP file's EXIF chunk (1 to 8), 0 where it has none or the
// file is damaged: the chunks are walked without decoding anything.
int webp_exif_orientation(const ByteSource& file);

}  // namespace velmora
