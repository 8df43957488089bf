#pragma once

#include <cstdint>
#include <span>

#include "core/byte_source.h"
#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// JPEG has no check of its own: the decoder's own checks fail with "JPEG error".
void check_jpeg(const ByteSource& file);
// Decodes at full size, a grey picture through the one-pass quantizer to 236 shades. A
// large sequential colour picture is decoded by two threads, each making a part of the
// rows, where the sink takes rows on two threads; the rows are exactly those of one
// decoder. A build without threads (WebAssembly without them) always decodes with one.
void decode_jpeg(const ByteSource& file, const Limits& limits, ImageSink& sink);

enum class JpegThreads {
    Automatic,  // two for a large sequential colour picture, else one
    One,
    Two,        // wherever the rows stay exact, whatever the size; the split balanced as they run
};
void decode_jpeg_with(const ByteSource& file, const Limits& limits, ImageSink& sink, JpegThreads threads);
// Two decoders wherever the rows stay exact, the second making the rows from `row` on.
void decode_jpeg_split_at(const ByteSource& file, const Limits& limits, ImageSink& sink, int row);

}  // namespace velmora
