#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Stream is not an Icon type") unless the file starts like a ICO or CUR file.
void check_ico(const ByteSource& file);
// Every image of the directory in order; a directory of no images gives none.
void decode_ico(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
