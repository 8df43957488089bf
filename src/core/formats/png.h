#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// The eight bytes every PNG file begins with; ICO and ICNS files embed PNG data too.
inline constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Throws Error("Wrong image format") unless the file starts like a PNG file.
void check_png(const ByteSource& file);
void decode_png(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
