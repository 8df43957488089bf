#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/frame_words.h"

namespace velmora {

// Little: low byte first, the frame as the window writes it. Big: high byte first.
enum class ByteOrder { Little, Big };

// The raw frame file: every word as two bytes, 105,600 bytes in all. The bytes are the
// words' own storage, each word put in the byte order: a frame's fresh memory costs more
// than packing it.
class RawFrame {
public:
    RawFrame(FrameWords words, ByteOrder order);
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(words_.data()), words_.size() * 2};
    }

private:
    FrameWords words_;
};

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
std::string c_header(const FrameWords& words, ByteOrder order, const std::string& name);

}  // namespace velmora
