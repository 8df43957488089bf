#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/encoding.h"
#include "core/byte_sink.h"
#include "core/encoding/box_frame.h"
#include "core/encoding/lvgl_image.h"

namespace velmora {

bool is_lvgl(Format format);
LvglVersion lvgl_version(Format format);
// --compress as LVGL's own compression of the image's data.
LvglCompression lvgl_compression(const Encoding& encoding);

// Frames as LVGL images: a still as one image (a C file or a .bin), a clip's frames as
// images of one C file with their array and delays. Returns the bytes each step wrote.
class LvglOutput {
public:
    LvglOutput(const Encoding& encoding, const std::string& identifier, bool clip, ByteSink& output);

    std::uint64_t add(const BoxFrame& frame, int delay_ms);
    std::uint64_t finish();

private:
    std::uint64_t write(const std::string& text);

    const Encoding& encoding_;
    LvglFormat format_;
    std::string identifier_;
    bool clip_;
    ByteSink& output_;
    std::uint64_t index_ = 0;
    std::vector<std::uint32_t> delays_;
};

}  // namespace velmora
