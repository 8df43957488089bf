#pragma once

#include <cstdint>
#include <span>

#include "core/image.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts like a PNG file.
void check_png(std::span<const std::uint8_t> file);
Image read_png(std::span<const std::uint8_t> file, const Limits& limits);

}  // namespace velmora
