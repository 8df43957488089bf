#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/image.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Stream is not an Icon type") unless the file starts like a ICO or CUR file.
void check_ico(std::span<const std::uint8_t> file);
std::vector<Image> read_ico(std::span<const std::uint8_t> file, const Limits& limits);

}  // namespace velmora
