#pragma once

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// What decode_tiff says in a build without libtiff (the web page's, where it is left out).
inline constexpr char kTiffNotBuiltIn[] = "TIFF pictures are not built into this converter";

// "Wrong image format" unless the file starts with a TIFF header: "II" or "MM", then 42
// (classic TIFF) or 43 (BigTIFF) in that byte order.
void check_tiff(const ByteSource& file);
// The first page (image directory), decoded by libtiff from our own byte source and
// converted by its RGBA interface (bilevel, grey, palette, RGB, CMYK, YCbCr, 1 to 16 bits
// a sample; alpha kept where the file has it, associated or not). The rows are handed over
// as stored, top row first; the Orientation tag is stated as the image's Exif orientation.
// Failures: "TIFF error: " and libtiff's own message (an unsupported kind or compression,
// damaged or truncated data), or the error of the byte source.
void decode_tiff(const ByteSource& file, const Limits& limits, ImageSink& sink);

}  // namespace velmora
