#pragma once

#include <optional>
#include <string>

#include "core/encoding/box_frame.h"
#include "core/encoding/palette.h"
#include "core/packed/packed_writer.h"
#include "core/placement.h"

namespace velmora {

// Raw bytes, a C header, LVGL's images (its C file, LVGL 9 or 8, or its .bin), or a
// display library's own bitmap: Adafruit GFX's header, an X bitmap.
enum class Format { Raw, C, Lvgl, LvglBin, Lvgl8, Gfx, Xbm };

// Where an indexed format's palette comes from: given (named or read from a file), or
// made from the picture: one for a whole clip, or one for each of its frames.
enum class PaletteSource { Given, Auto, AutoPerFrame };

// How every picture of a run is painted, and its frame quantised, packed and written.
struct Encoding {
    Placement placement;
    PixelEncoding pixels;  // its quantise.palette is the given palette, or filled in for each picture
    PaletteSource palette_source = PaletteSource::Given;
    Format format = Format::Raw;
    std::optional<Compression> compression;  // --compress: a packed file instead of raw bytes
    bool delta = false;                      // --delta, with --compress
    bool all_kinds = false;  // opens the picture kinds the window does not
};

// The suffix of a frame file named after its picture: .h for a C header, .vmpk for a
// packed file, .h for Adafruit GFX, .xbm for an X bitmap, else the pixel format's name
// (.rgb565 for the window's frame).
std::string frame_suffix(const Encoding& encoding);

}  // namespace velmora
