#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// True when the bytes begin like a JPEG 2000 file (the JP2 signature box) or a bare
// JPEG 2000 codestream.
bool looks_like_jpeg2000(const ByteSource& data);

// Decodes a JPEG 2000 file or codestream into 8-bit RGBA rows. Grey, grey
// with alpha, RGB and RGBA images are read; every failure throws Error.
void decode_jpeg2000(const ByteSource& data, const Limits& limits, ImageSink& sink);

}  // namespace velmora
