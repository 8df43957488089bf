#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts like a XPM file.
void check_xpm(const ByteSource& file);
void decode_xpm(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
