// What --inspect makes of a packed file: its animated PNG, each frame's changed region found
// in a first pass over the frames and written in a second.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/byte_sink.h"
#include "core/error.h"
#include "core/packed/clip_png.h"
#include "core/packed/packed_reader.h"

namespace {

// Counts what it is given, keeping nothing.
class CountingSink final : public velmora::ByteSink {
public:
    void write(std::span<const std::uint8_t> bytes) override { written += bytes.size(); }
    std::size_t written = 0;
};

// A header may claim thousands of large frames: more than this is decoded slowly, not wrongly.
constexpr std::uint64_t kLargestClip = std::uint64_t(64) << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        velmora::PackedFrames frames(std::span<const std::uint8_t>(data, size));
        if (std::uint64_t(frames.frame_bytes()) * frames.count() > kLargestClip)
            return 0;
        CountingSink sink;
        velmora::write_clip_png(frames, sink);
    } catch (const velmora::Error&) {
    }
    return 0;
}
