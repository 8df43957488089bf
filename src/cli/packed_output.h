#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/packed/packed_reader.h"
#include "core/packed/packed_writer.h"

namespace velmora::cli {

// --compress: how frames of width x height (with alpha: RGB565A8) are packed for the
// run's encoding. A clip is packed by giving each of its frames to
// PackedWriter(packed_layout(...), pack_settings(encoding)) and writing
// packed_output(writer.finish(), ...).
PackedLayout packed_layout(int width, int height, const Encoding& encoding, bool alpha = false);
PackSettings pack_settings(const Encoding& encoding);
// An RGB565 frame's bytes for the packer: the words in the encoding's byte order, then the
// alpha plane if any, as the raw output file holds them.
std::vector<std::uint8_t> packed_frame_bytes(std::span<const std::uint16_t> words, std::span<const std::uint8_t> alpha,
                                             const Encoding& encoding);

// The packed file as the output holds it: its bytes, or with --format c a C source of
// `const uint8_t NAME_PACKED[]` and NAME_PACKED_SIZE, NAME made from the output's name.
std::vector<std::uint8_t> packed_output(const std::vector<std::uint8_t>& file, const Encoding& encoding,
                                        const std::string& output_name);

// What --inspect FILE alone prints of a packed file: its layout, each frame's method,
// size and delay, and the whole against the raw frames. Every frame is decoded (one at a
// time), so a file the decoder refuses is an Error.
std::string packed_summary(PackedFrames& frames, const std::string& name);

}  // namespace velmora::cli
