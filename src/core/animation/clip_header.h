#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_encoding.h"
#include "core/frame_words.h"

namespace velmora {

// A C header holding a clip of width x height frames (the box's frame is 240 x 220),
// written a frame at a time: an include guard, NAME_FRAMES, NAME_WIDTH, NAME_HEIGHT,
// `const uint16_t NAME[NAME_FRAMES][HEIGHT][WIDTH]` and
// `const uint16_t NAME_DELAYS_MS[NAME_FRAMES]` (a delay above 65,535 ms is written as
// 65,535). The words are in the byte order as for a still frame's header.
std::string clip_header_start(const std::string& name, std::uint64_t frames, ByteOrder order, int width = kFrameWidth,
                              int height = kFrameHeight);
// `words` holds width x height words.
std::string clip_header_frame(const FrameWords& words, ByteOrder order, std::uint64_t index, bool last,
                              int width = kFrameWidth, int height = kFrameHeight);
std::string clip_header_end(const std::string& name, const std::vector<std::uint32_t>& delays_ms);

}  // namespace velmora
