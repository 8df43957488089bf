#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/frame_export.h"
#include "core/frame_words.h"
#include "core/byte_sink.h"
#include "core/encoding/packer.h"

namespace velmora {

// Puts every word into the byte order, in place: the words' storage then holds their
// bytes as the raw frame file has them, two per word.
void put_in_byte_order(std::span<std::uint16_t> words, ByteOrder order);

// Writes the raw frame file of the rows, 105,600 bytes for the box's frame (then, for
// AlphaOutput::A8, one alpha byte per word), a few rows at a time: the whole
// frame is never held, since its fresh memory would cost more than packing it.
void write_raw_frame(const FrameRows& rows, ByteOrder order, ByteSink& sink);

// Throws Error naming the file and its size unless size is a frame's 105,600 bytes.
void check_frame_size(std::uint64_t size, const std::string& file_name);

// The words of a raw frame file's 105,600 bytes.
FrameWords words_of_raw_frame(std::span<const std::uint8_t> bytes, ByteOrder order);

// A valid C identifier from a file name: the name without its folder and its last
// extension, every character outside [A-Za-z0-9_] replaced by '_', and "frame_" put
// in front of one that would be empty, start with a digit or '_', or be a C keyword.
std::string c_identifier_for(const std::string& file_name);

// A C header holding the frame as `const uint16_t NAME[220][240]` of hexadecimal
// literals, with an include guard and NAME_WIDTH / NAME_HEIGHT. The array's bytes in a
// little-endian controller's memory are the raw frame's bytes in the given order, so with
// ByteOrder::Big each literal holds its word with the two bytes swapped.
// Another width and height name the words' own size; with `alpha` (one byte per word) a
// second array `const uint8_t NAME_ALPHA[height][width]` follows.
std::string c_header(const FrameWords& words, ByteOrder order, const std::string& name, int width = kFrameWidth,
                     int height = kFrameHeight, const std::vector<std::uint8_t>* alpha = nullptr);

}  // namespace velmora
