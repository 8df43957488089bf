#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "conversion/lvgl_output.h"
#include "core/byte_sink.h"
#include "core/encoding/box_frame.h"
#include "core/packed/packed_writer.h"

namespace velmora {

// The encoder at the end of the road: frames given one after the other become one output,
// raw bytes, a C header, a packed file (its bytes or, with --format c, its C source) or
// LVGL's images (see LvglOutput). A still picture is a clip of one frame, written without
// the clip's frame count and delays.
class FrameEncoder {
public:
    // `clip_frames`: the frames a clip's C header announces (it states the count first);
    // nothing for a still. `identifier` names the C header's arrays.
    FrameEncoder(const Encoding& encoding, const FrameShape& shape, const Palette* palette, const std::string& identifier,
                 std::optional<std::uint64_t> clip_frames, ByteSink& output);

    // Encodes the frame; raw bytes are written as they are packed, without holding the frame.
    void add(const BoxFrame& frame, int delay_ms);
    // Writes what only the end can say (a clip's delays, the packed file). `plays`: how
    // often the clip is played, 0 for ever.
    void finish(std::uint32_t plays = 0);

    std::uint64_t bytes_written() const { return written_; }

private:
    void write(const std::string& text);

    const Encoding& encoding_;
    FrameShape shape_;
    const Palette* palette_;
    std::string identifier_;
    std::optional<std::uint64_t> clip_frames_;
    ByteSink& output_;
    std::optional<PackedWriter> packed_;
    std::optional<LvglOutput> lvgl_;
    std::uint64_t index_ = 0, written_ = 0;
    std::vector<std::uint32_t> delays_;
};

// The packed file's layout for frames of this shape in the run's encoding.
PackedLayout packed_layout(const Encoding& encoding, const FrameShape& shape, const Palette* palette);
PackSettings pack_settings(const Encoding& encoding);

}  // namespace velmora
