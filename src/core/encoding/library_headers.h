#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/encoding/c_source.h"

namespace velmora {

// A header for Adafruit GFX's bitmap calls, with an include guard, NAME_WIDTH, NAME_HEIGHT
// and a PROGMEM that is the program memory's on AVR and ESP8266 and nothing elsewhere
// (ESP32, RP2040, the host): mono as `const uint8_t NAME[] PROGMEM` for drawBitmap (rows
// padded to bytes, the leftmost pixel in the high bit), grey8 the same for
// drawGrayscaleBitmap, rgb565 as `const uint16_t NAME[] PROGMEM` of the colours' own words
// for drawRGBBitmap. `pixels`: the frame's first plane. A `mask` that is not empty (see
// drawn_mask) becomes `const uint8_t NAME_MASK[] PROGMEM`, which drawRGBBitmap and
// drawGrayscaleBitmap take after the bitmap.
std::string gfx_header(const CFrames& frames, std::span<const std::uint8_t> pixels,
                       std::span<const std::uint8_t> mask, const std::string& name);

// An X bitmap of a mono frame whose bits are in XBM's order (rows padded to bytes, the
// leftmost pixel in the low bit): `#define NAME_width`, `#define NAME_height` and
// `static const unsigned char NAME_bits[]`, as X11, u8g2's drawXBM and Adafruit GFX's
// drawXBitmap read it.
std::string xbm_file(int width, int height, std::span<const std::uint8_t> bits, const std::string& name);

}  // namespace velmora
