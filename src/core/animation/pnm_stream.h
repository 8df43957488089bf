#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "core/animation/frame_source.h"

namespace velmora {

// Takes what a stream holds next, up to the buffer's size; 0 only at its end.
using StreamReader = std::function<std::size_t(std::span<std::uint8_t>)>;

// Binary PNM pictures (P4, P5, P6) one after another, as a video tool writes them to a
// pipe: each is read as it arrives, decoded by the PNM reader and is one frame of its own
// size. The stream carries no timing (FrameSource::timed() is false).
std::unique_ptr<FrameSource> open_pnm_stream(StreamReader read, const Limits& limits = {});

}  // namespace velmora
