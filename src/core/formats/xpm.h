#pragma once

#include <cstdint>
#include <span>

#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts like a XPM file.
void check_xpm(std::span<const std::uint8_t> file);
void decode_xpm(std::span<const std::uint8_t> file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
