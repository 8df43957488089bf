#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/packed/packed_writer.h"

namespace velmora {

// One frame as the device's decoder gives it, with its entry in the file's table.
struct UnpackedFrame {
    std::vector<std::uint16_t> words;  // width x height, their values
    std::vector<std::uint8_t> alpha;   // width x height, empty without alpha
    std::uint16_t delay_ms = 0;
    std::uint8_t method = 0;           // 0 raw, 1 rle, 2 lz4
    bool delta = false;
    std::uint32_t stored_bytes = 0;
};

struct UnpackedClip {
    PackedLayout layout;
    std::uint16_t plays = 0;
    std::uint32_t band_rows = 0;
    std::uint32_t file_bytes = 0;
    std::vector<UnpackedFrame> frames;
};

// Whether the bytes start as a packed file does.
bool looks_packed(std::span<const std::uint8_t> bytes);

// Every frame of a packed file, decoded by decoder/velmora_unpack.h, so that what the
// converter reads back is what a device sees. Throws Error with the decoder's message,
// or when the frames unpacked would take more than 512 MiB.
UnpackedClip unpack_clip(std::span<const std::uint8_t> file);

}  // namespace velmora
