#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// The four header checks in order: "Not a valid PNM image." (byte 0 is not 'P'),
// "Stream read error" (no byte 1), "Unknown PNM subtype : %s" (byte 1 not 1-6) and
// "Invalid PNM header data" (width, height or maximum value not above 0).
void check_pnm(const ByteSource& file);
// P1 to P6, samples scaled from the maximum value (up to 65535) to 8 bits; PBM 1 is black.
// Later failures: "Stream read error" (raster shorter than the header says), "PNM sample
// above the maximum value", "Invalid PNM raster data", "Unsupported PNM maximum value ...".
void decode_pnm(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
