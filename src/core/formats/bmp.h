#pragma once

#include <cstdint>
#include <span>

#include "core/image.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts like a BMP file.
void check_bmp(std::span<const std::uint8_t> file);
Image read_bmp(std::span<const std::uint8_t> file, const Limits& limits);

}  // namespace velmora
