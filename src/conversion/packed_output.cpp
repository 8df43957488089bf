#include "conversion/packed_output.h"

#include <cstdio>

#include "core/thousands.h"

namespace velmora {
namespace {

const char* method_name(std::uint8_t method) {
    return method == 1 ? "rle" : method == 2 ? "lz4" : "raw";
}

}  // namespace

std::string packed_summary(PackedFrames& frames, const std::string& name) {
    const auto& layout = frames.layout();
    const std::size_t count = frames.count();
    const std::uint64_t frame_bytes =
        std::uint64_t(layout.width) * std::uint64_t(layout.height) * (layout.alpha ? 3 : 2);
    const std::uint64_t raw = frame_bytes * count;
    std::string text = name + ": packed, " + std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                       (layout.alpha ? " RGB565A8" : " RGB565") +
                       (layout.byte_order == ByteOrder::Little ? " little-endian" : " big-endian") +
                       (layout.colour_order == ColourOrder::Rgb ? " rgb" : " bgr") + ", " + std::to_string(count) +
                       (count == 1 ? " frame" : " frames") + ", bands of " + std::to_string(frames.band_rows()) +
                       " rows";
    if (count > 1)
        text += frames.plays() ? ", played " + std::to_string(frames.plays()) + " times" : ", played for ever";
    text += "\n";
    for (std::size_t k = 0; k < count; ++k) {
        const UnpackedFrame& frame = frames.next();
        text += "frame " + std::to_string(k) + ": " + method_name(frame.method) + (frame.delta ? " delta" : "") + ", " +
                with_thousands(frame.stored_bytes) + " bytes, " + std::to_string(frame.delay_ms) + " ms\n";
    }
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.3f", double(frames.file_bytes()) / double(raw));
    text += "file: " + with_thousands(frames.file_bytes()) + " bytes for " + with_thousands(raw) + " bytes of raw " +
            (count == 1 ? "frame" : "frames") + " (" + ratio + " of raw)\n";
    return text;
}

}  // namespace velmora
