#pragma once

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// "Wrong image format" unless the file starts with a QOI header: "qoif", a width and a
// height above 0, 3 or 4 channels and a colour space of 0 or 1.
void check_qoi(const ByteSource& file);
// The pixels as the chunks give them (alpha with 4 channels), a row at a time. Later
// failures: "Stream read error" (the chunks end before the last pixel), "QOI error: no
// end marker" (anything but the 8-byte end marker after the last pixel).
void decode_qoi(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
