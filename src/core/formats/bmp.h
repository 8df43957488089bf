#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// Throws Error("Wrong image format") unless the file starts like a BMP file.
void check_bmp(const ByteSource& file);

// A whole BMP file: the 14-byte file header, any DIB header in use (12-byte core,
// 16- and 64-byte OS/2 2.x, 40, 52, 56, 108 and 124 bytes), 1 to 32 bits per pixel,
// RLE4/RLE8 and (ALPHA)BITFIELDS. Palette indices past the palette and pixels that an
// RLE stream leaves undefined are opaque black. 32-bit pixels keep their alpha only
// when the file declares an alpha mask; has_alpha then is true.
void decode_bmp(const ByteSource& file, const Limits& limits, ImageSink& sink);

// The DIB of one icon or cursor image: a DIB header whose height counts both the colour
// image and the 1-bit AND mask that follows it, uncompressed or BITFIELDS. The AND mask
// goes with each row as its mask (1 = transparent). A 32-bit image with any non-zero alpha
// keeps its alpha (has_alpha) and draws without the AND mask; with all alpha 0 the mask
// alone decides.
void decode_icon_dib(const ByteSource& dib, const Limits& limits, ImageSink& sink);

}  // namespace velmora
