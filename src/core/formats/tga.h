#pragma once

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// A TGA file has no signature: "Wrong image format" unless its 18-byte header makes
// sense (a colour-mapped, true-colour or grey image, plain or run-length coded, with a
// pixel depth and colour map that the image type allows, and a width and height above 0).
void check_tga(const ByteSource& file);
// Colour-mapped (8-bit indices, 15/16/24/32-bit map entries), true-colour (15, 16, 24,
// 32 bits) and grey (8 bits) images, plain or run-length coded, in any of the four row
// and column orders. Alpha is kept where the header says the pixels have attribute bits.
// Later failures: "Stream read error" (pixel data cut short), "TGA error: colour index
// outside the map".
void decode_tga(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
