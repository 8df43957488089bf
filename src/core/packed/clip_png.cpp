/*
 * Pulls frames from the packed reader one at a time and lets the PNG writer ask for their rows
 * through a callback. The reader must not have been advanced before, since the loop asks it for
 * count() frames.
 */
#include "core/packed/clip_png.h"

#include "core/apng_writer.h"
#include "core/color.h"
#include "core/colour_levels.h"

namespace velmora {

void write_clip_png(PackedFrames& frames, ByteSink& sink) {
    const PackedLayout& layout = frames.layout();
    ApngWriter png(sink, {.width = layout.width,
                          .height = layout.height,
                          .alpha = layout.alpha,
                          .frames = frames.count(),
                          .plays = frames.plays(),
                          .filter = PngRowFilter::None,
                          .single_frame_as_still = true});
    const std::size_t width = std::size_t(layout.width);
    const std::size_t channels = layout.alpha ? 4 : 3;
    for (std::uint16_t k = 0; k < frames.count(); ++k) {
        // This refers to the reader's own buffer, which the following next() overwrites.
        const UnpackedFrame& frame = frames.next();
        png.add(frame.delay_ms, [&](int y, std::span<std::uint8_t> row) {
            // Frames are indexed by pixel and the row by byte: width 10, y 2, x 3 reads entry 23
            // and writes from byte 12 with alpha, 9 without.
            const std::size_t first = std::size_t(y) * width;
            for (std::size_t x = 0; x < width; ++x) {
                std::uint8_t* pixel = &row[x * channels];
                ColorToBytes(shown_colour(frame.words[first + x], layout.colour_order), pixel[0], pixel[1], pixel[2]);
                if (layout.alpha)
                    pixel[3] = frame.alpha[first + x];
            }
        });
    }
    png.finish();
}

}  // namespace velmora
