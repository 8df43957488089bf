#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Stream is not an ICNS type") unless the file starts like a ICNS file.
void check_icns(const ByteSource& file);
void decode_icns(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
