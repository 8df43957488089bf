#pragma once

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts as an X bitmap does: with
// "#define NAME_width N" (after blanks and comments).
void check_xbm(const ByteSource& file);
// An X bitmap as black on white: a 1 bit is the foreground, shown black.
void decode_xbm(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
