#pragma once

#include "core/animation/compositor.h"
#include "core/byte_source.h"
#include "core/limits.h"

namespace velmora {

// A WebP file that holds one picture, not an animation (no extended header, or one
// without the animation flag). False for anything that is not a WebP file.
bool is_webp_still(const ByteSource& file);

// A still WebP decoded whole, as a canvas of its size, under the still picture limits
// rather than a clip's canvas limit: libwebp cannot hand over rows, so the picture, the
// file and the decoder's own copy of a lossless image must fit within 64 MiB together (a
// 12-megapixel lossy photo does). Throws Error("WebP error: ...") otherwise, or when it
// cannot be decoded (an extended file whose image is not its canvas cannot).
Canvas decode_webp_still(const ByteSource& file, const Limits& limits);

}  // namespace velmora
