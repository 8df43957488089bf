#pragma once

#include <cstdint>
#include <span>

#include "core/image.h"
#include "core/limits.h"

namespace velmora {

// JPEG has no check of its own: the decoder's own checks fail with "JPEG error".
void check_jpeg(std::span<const std::uint8_t> file);
Image read_jpeg(std::span<const std::uint8_t> file, const Limits& limits);

}  // namespace velmora
