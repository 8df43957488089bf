#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/byte_sink.h"

namespace velmora {

// How each row is filtered before it is deflated: as it is, or with the byte above
// subtracted ("up"), which makes the parts a row shares with the one above runs of zeros.
enum class PngRowFilter { None, Up };

struct ApngLayout {
    int width = 0;
    int height = 0;
    bool alpha = false;       // 8-bit RGBA pixels, else 8-bit RGB
    std::uint32_t frames = 0;  // stated before the first frame
    std::uint32_t plays = 0;   // 0: played for ever
    PngRowFilter filter = PngRowFilter::None;
    bool single_frame_as_still = false;  // one frame: a plain PNG without animation chunks
};

// The part of the image a frame replaces: all of it, or a rectangle inside it.
struct ApngRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// An animated PNG written to a sink a frame at a time: each frame replaces its region of
// the one before (pixels and alpha alike, nothing blended, nothing disposed of), the first
// frame whole, also the PNG's own image for viewers without animation. Only one frame's
// deflated rows are held, never the frames before it.
class ApngWriter {
public:
    // Fills all of `row` (width x 3 or 4 bytes) with row y's pixels.
    using RowSource = std::function<void(int y, std::span<std::uint8_t> row)>;

    // Writes the signature, the header and the animation control chunk.
    ApngWriter(ByteSink& sink, const ApngLayout& layout);

    // Writes the next frame whole, shown for delay_ms (clamped to 0). Throws Error past the
    // frame count.
    void add(int delay_ms, const RowSource& rows);
    // The same for the frame's region alone: `rows` fills the region's rows (y from 0 at its
    // top, width x 3 or 4 bytes). Throws Error for a region outside the image, and for a
    // first frame that is not whole.
    void add(int delay_ms, const ApngRegion& region, const RowSource& rows);
    // Writes the end chunk; throws Error unless every frame stated was added.
    void finish();

private:
    void chunk(const char* type, std::span<const std::uint8_t> data);
    void deflate_rows(const ApngRegion& region, const RowSource& rows, std::vector<std::uint8_t>& out) const;

    ByteSink& sink_;
    ApngLayout layout_;
    bool animated_;
    std::uint32_t added_ = 0;
    std::uint32_t sequence_ = 0;
};

}  // namespace velmora
