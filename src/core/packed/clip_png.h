#pragma once

#include "core/byte_sink.h"
#include "core/packed/packed_reader.h"

namespace velmora {

// What a packed file shows, written to `sink`: one frame as a PNG, several as an animated
// PNG (each frame shown for its delay, the clip played as often as the file says), the
// frames decoded one at a time, twice: once to find what each changes, once to write it.
// Each frame of the PNG holds only the rectangle its packed frame changed, and a frame
// that changes nothing lengthens the one before, so the PNG grows with the clip's
// changes, not its length. Colours are what the display shows (ShownPixels); with
// alpha the PNG has it too. Throws Error.
void write_clip_png(PackedFrames& frames, ByteSink& sink);

}  // namespace velmora
