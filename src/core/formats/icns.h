#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/image.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Stream is not an ICNS type") unless the file starts like a ICNS file.
void check_icns(std::span<const std::uint8_t> file);
std::vector<Image> read_icns(std::span<const std::uint8_t> file, const Limits& limits);

}  // namespace velmora
