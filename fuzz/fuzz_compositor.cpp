// The compositor fed frames of any rectangle, blend and disposal, its canvas checked
// against a plain model after each frame.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/animation/compositor.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int width = data[0] % 40 + 1, height = data[1] % 40 + 1;
    Compositor compositor(width, height);
    // The model starts as all zero pixels and the canvas has to match that, since the first
    // comparison also covers pixels no frame has touched.
    std::vector<std::uint32_t> model(std::size_t(width * height), 0), before;
    struct Last {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Disposal disposal = Disposal::Keep;
    } last;
    bool framed = false;
    // Each frame takes six bytes; a shorter tail is ignored.
    for (std::size_t at = 2; at + 6 <= size; at += 6) {
        // Signed offsets run from -128 to 127, so a frame may hang over an edge or miss the canvas
        // entirely.
        const int x = std::int8_t(data[at]), y = std::int8_t(data[at + 1]);
        const int w = data[at + 2] % 48 + 1, h = data[at + 3] % 48 + 1;
        const Blend blend = data[at + 4] & 1 ? Blend::Over : Blend::Replace;
        // Bit 0 already chose the blend, so the disposal comes from the bits above it: 5 gives
        // Over and 5 / 2 % 3 = 2.
        const Disposal disposal = Disposal(data[at + 4] / 2 % 3);
        const std::uint32_t seed = data[at + 5] * 0x01010101u;
        // The model: the previous frame's disposal, then this frame, clipped.
        if (framed) {
            // A frame that missed the canvas leaves an empty range: x = 50, w = 10 on width 40
            // stores x0 = 50, x1 = 40.
            for (int yy = last.y0; yy < last.y1; ++yy)
                for (int xx = last.x0; xx < last.x1; ++xx) {
                    auto& pixel = model[std::size_t(yy * width + xx)];
                    if (last.disposal == Disposal::Clear)
                        pixel = 0;
                    else if (last.disposal == Disposal::Restore)
                        pixel = before[std::size_t(yy * width + xx)];
                }
        }
        // Taken after the previous disposal but before this frame's pixels, so Restore undoes this
        // frame alone.
        before = model;
        last = {std::max(x, 0), std::max(y, 0), std::min(x + w, width), std::min(y + h, height), disposal};
        framed = true;
        compositor.begin_frame({x, y, w, h}, blend, disposal);
        std::vector<std::uint32_t> row(std::size_t(w));
        for (int yy = 0; yy < h; ++yy) {
            for (int xx = 0; xx < w; ++xx)
                row[std::size_t(xx)] = seed * std::uint32_t(xx + 3 * yy + 1);
            // The row goes in at its full width w, even where it lies off the canvas; only the
            // model clips here.
            compositor.row(yy, row.data());
            for (int xx = 0; xx < w; ++xx) {
                if (x + xx < 0 || y + yy < 0 || x + xx >= width || y + yy >= height)
                    continue;
                auto& pixel = model[std::size_t((y + yy) * width + x + xx)];
                pixel = blend == Blend::Over ? blend_over(row[std::size_t(xx)], pixel) : row[std::size_t(xx)];
            }
        }
        if (compositor.canvas().pixels != model)
            std::abort();
    }
    return 0;
}
