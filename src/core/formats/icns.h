#pragma once

#include <cstdint>
#include <span>

#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Stream is not an ICNS type") unless the file starts like a ICNS file.
void check_icns(std::span<const std::uint8_t> file);
void decode_icns(std::span<const std::uint8_t> file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
