#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/encoding/box_frame.h"
#include "core/encoding/packer.h"
#include "core/encoding/palette.h"

namespace velmora {

// A valid C identifier from a file name: the name without its folder and its last
// extension, every character outside [A-Za-z0-9_] replaced by '_', and "frame_" put
// in front of one that would be empty, start with a digit or '_', or be a C keyword.
std::string c_identifier_for(const std::string& file_name);

// What a C header holds of frames: their encoding, shape and the palette their codes index.
struct CFrames {
    PixelEncoding encoding;
    FrameShape shape;
    const Palette* palette = nullptr;  // Indexed and Planes
    std::optional<std::uint32_t> key_code;  // with --alpha key=: the code of the key's pixels
};

// A name in upper case, as its macros take it: NAME_WIDTH.
std::string c_macro_name(const std::string& name);
// Hexadecimal byte literals, 16 a line, each followed by a comma.
std::string c_byte_lines(std::span<const std::uint8_t> bytes, const std::string& indent);

// C headers of frames, with an include guard, NAME_WIDTH and NAME_HEIGHT. A format of
// 16-bit words is `const uint16_t NAME[HEIGHT][WIDTH]` of hexadecimal literals whose bytes
// in a little-endian controller's memory are the raw frame's bytes (so with big-endian
// words each literal holds its word with the two bytes swapped), an alpha plane a second
// array `const uint8_t NAME_ALPHA[HEIGHT][WIDTH]`; NAME_PIXELS is the words as one
// `const uint16_t *` (as TFT_eSPI's pushImage takes them), NAME_KEY the key's word as the
// array holds it and NAME_KEY_COLOUR the key colour's own word (which TFT_eSPI's pushImage
// takes for either byte order), and a comment names the setSwapBytes() the byte order
// needs. Every other format is the raw frame's bytes as `const uint8_t NAME[]`, with
// NAME_STRIDE (the bytes of a row, or of a page), with a key NAME_KEY (its byte in a format
// of a byte a pixel, its palette index in an indexed one) and, with a palette,
// NAME_PALETTE[] of RGB565 words in the frame's byte and colour order.
std::string c_frame_header(const CFrames& frames, std::span<const std::uint8_t> bytes, const std::string& name);

// A clip's header, written a frame at a time: NAME_FRAMES more, the frames as one array
// of NAME_FRAMES of them, and `const uint16_t NAME_DELAYS_MS[NAME_FRAMES]` (a delay above
// 65,535 ms is written as 65,535); with words NAME_PIXELS(FRAME) is a frame's words as one
// `const uint16_t *`.
std::string c_clip_start(const CFrames& frames, const std::string& name, std::uint64_t count);
std::string c_clip_frame(const CFrames& frames, std::span<const std::uint8_t> bytes, std::uint64_t index, bool last);
std::string c_clip_end(const CFrames& frames, const std::string& name, const std::vector<std::uint32_t>& delays_ms);

// A packed file as `const uint8_t NAME_PACKED[]` and NAME_PACKED_SIZE, for
// decoder/velmora_unpack.h's vmu_open_memory.
std::string c_packed_header(std::span<const std::uint8_t> file, const std::string& name);

}  // namespace velmora
