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

// How the rows are fetched. Bands: libtiff's RGBA interface, which decodes a whole strip
// or tile at a time. Scanlines: one row at a time, converted by the same routines of that
// interface, so that libtiff holds a strip only as stored; possible for strips of grey,
// palette or RGB pixels in one plane (alpha or not, 1 to 16 bits a sample), uncompressed
// or PackBits, LZW or Deflate. decode_tiff takes scanlines where possible and where a
// strip's RGBA rows are more than a band; both ways give the same pixels.
enum class TiffRows { Chosen, Bands, Scanlines };
// decode_tiff fetching the rows as `wanted` says where the picture allows it; returns the
// way taken (Bands or Scanlines).
TiffRows decode_tiff_rows(const ByteSource& file, const Limits& limits, ImageSink& sink, TiffRows wanted);

}  // namespace velmora
