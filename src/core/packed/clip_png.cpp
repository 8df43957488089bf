#include "core/packed/clip_png.h"

#include <algorithm>
#include <vector>

#include "core/apng_writer.h"
#include "core/packed/shown_pixels.h"

namespace velmora {
namespace {

// One frame of the animated PNG: the region that changed, shown for the delays of the
// packed frames that follow unchanged.
struct ShownFrame {
    std::uint16_t packed = 0;  // the packed frame whose region it is
    ApngRegion region;
    std::uint32_t delay_ms = 0;
};

// The fcTL's 16-bit numerator holds whole milliseconds up to this.
constexpr std::uint32_t kLongestDelay = 65535;

// The smallest rectangle holding every pixel the frames show differently; empty when
// none does.
ApngRegion changed_region(const ShownPixels& pixels, const UnpackedFrame& before, const UnpackedFrame& now, int width,
                          int height) {
    int x0 = width, x1 = -1, y0 = height, y1 = -1;
    const std::size_t w = std::size_t(width);
    std::vector<std::uint32_t> was(w), is(w);
    for (int y = 0; y < height; ++y) {
        if (pixels.same_bytes(before.bytes, now.bytes, y))
            continue;
        pixels.row(before.bytes, y, was);
        pixels.row(now.bytes, y, is);
        std::size_t left = 0;
        while (left < w && was[left] == is[left])
            ++left;
        if (left == w)
            continue;
        std::size_t right = w - 1;
        while (was[right] == is[right])
            --right;
        x0 = std::min(x0, int(left));
        x1 = std::max(x1, int(right));
        y0 = std::min(y0, y);
        y1 = y;
    }
    if (x1 < 0)
        return {};
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// What the animated PNG shows: the first frame whole, then the region of each frame that
// changes the one before; a frame that changes nothing lengthens the one shown instead,
// while the sum fits (past it, a one-pixel region that changes nothing starts anew).
std::vector<ShownFrame> shown_frames(PackedFrames& frames, const ShownPixels& pixels) {
    const PackedLayout& layout = frames.layout();
    std::vector<ShownFrame> shown;
    UnpackedFrame before;
    for (std::uint16_t k = 0; k < frames.count(); ++k) {
        const UnpackedFrame& frame = frames.next();
        const ApngRegion changed = k == 0 ? ApngRegion{0, 0, layout.width, layout.height}
                                          : changed_region(pixels, before, frame, layout.width, layout.height);
        if (changed.width > 0)
            shown.push_back({k, changed, frame.delay_ms});
        else if (shown.back().delay_ms + frame.delay_ms <= kLongestDelay)
            shown.back().delay_ms += frame.delay_ms;
        else
            shown.push_back({k, {0, 0, 1, 1}, frame.delay_ms});
        before.bytes = frame.bytes;
    }
    return shown;
}

}  // namespace

void write_clip_png(PackedFrames& frames, ByteSink& sink) {
    const PackedLayout& layout = frames.layout();
    const ShownPixels pixels(layout);
    // Read through once to find what changes, then again to write it: the PNG's frame
    // count comes before its first frame.
    const std::vector<ShownFrame> shown = shown_frames(frames, pixels);
    frames.rewind();
    ApngWriter png(sink, {.width = layout.width,
                          .height = layout.height,
                          .alpha = pixels.has_alpha(),
                          .frames = std::uint32_t(shown.size()),
                          .plays = frames.plays(),
                          .filter = PngRowFilter::None,
                          .single_frame_as_still = frames.count() == 1});
    const std::size_t channels = pixels.has_alpha() ? 4 : 3;
    std::vector<std::uint32_t> row(std::size_t(layout.width));
    auto next = shown.begin();
    for (std::uint16_t k = 0; k < frames.count() && next != shown.end(); ++k) {
        const UnpackedFrame& frame = frames.next();
        if (next->packed != k)
            continue;
        const ApngRegion& region = next->region;
        png.add(int(next->delay_ms), region, [&](int y, std::span<std::uint8_t> png_row) {
            pixels.row(frame.bytes, region.y + y, row);
            for (std::size_t x = 0; x < std::size_t(region.width); ++x) {
                const std::uint32_t colour = row[std::size_t(region.x) + x];
                for (std::size_t c = 0; c < channels; ++c)
                    png_row[x * channels + c] = std::uint8_t(colour >> (8 * c));
            }
        });
        ++next;
    }
    png.finish();
}

}  // namespace velmora
