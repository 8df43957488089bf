#pragma once

#include <cstdint>
#include <span>

#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// JPEG has no check of its own: the decoder's own checks fail with "JPEG error".
void check_jpeg(std::span<const std::uint8_t> file);
void decode_jpeg(std::span<const std::uint8_t> file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
