/*
 * Makes a palette for indexed formats by counting the colours of a painted frame and reducing them
 * to the entries available. The counting and the reduction are separate steps, so one histogram
 * can gather several frames before palette_from() is called.
 */
#include "conversion/palette_choice.h"

#include <algorithm>
#include <vector>

namespace velmora {

void add_frame_colours(ColourHistogram& histogram, ImageBox& box, const Encoding& encoding) {
    const bool target = box.picture() && box.picture()->placement.frame_is_target;
    const Size size = target ? box.framebuffer().size() : Size{kFrameWidth, kFrameHeight};
    const int columns = target ? size.width : ImageBox::kWidth;
    const QuantiseOptions& options = encoding.pixels.quantise;
    const Surface& canvas = box.Canvas();
    std::vector<TColor> row(static_cast<std::size_t>(columns));
    for (int y = 0; y < size.height; ++y) {
        canvas.read_row(y, row);
        if (options.alpha == AlphaOutput::Key) {
            // With a threshold of 128, alpha 127 is left out and 128 is counted.
            const auto transparent = [&](TColor colour) { return int(colour >> 24) < options.key_threshold; };
            row.erase(std::remove_if(row.begin(), row.end(), transparent), row.end());
        }
        histogram.add(row);
        // Dropping transparent pixels shortened the row; the next read_row() needs its full width
        // again.
        row.resize(std::size_t(columns));
    }
    if (columns < size.width) {
        // The columns beside the picture are counted pixel by pixel, so white gets its true
        // weight: 10 columns of 200 rows add 2,000.
        const std::vector<TColor> white(std::size_t(size.width - columns) * std::size_t(size.height), 0xFFFFFFFFu);
        histogram.add(white);
    }
}

Palette palette_from(const ColourHistogram& histogram, const Encoding& encoding) {
    const PixelFormatInfo& info = encoding.pixels.info();
    // For 8 index bits this is 256 entries, or 255 colours with a key.
    const int entries = 1 << info.index_bits;
    const bool key = encoding.pixels.quantise.alpha == AlphaOutput::Key;
    return histogram.optimised(key ? entries - 1 : entries);
}

PixelEncoding pixels_for_picture(const Encoding& encoding, ImageBox& box) {
    PixelEncoding pixels = encoding.pixels;
    if (encoding.palette_source == PaletteSource::Given || !pixels.info().has_palette())
        return pixels;
    ColourHistogram histogram;
    add_frame_colours(histogram, box, encoding);
    pixels.quantise.palette = palette_from(histogram, encoding);
    return pixels;
}

}  // namespace velmora
