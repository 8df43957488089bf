/*
 * Builds a one-bit-a-pixel mask from a frame's pixel codes, fetching them a row at a time into one
 * reused buffer.
 */
#include "core/encoding/drawn_mask.h"

namespace velmora {

std::vector<std::uint8_t> drawn_mask(const BoxFrame& frame) {
    const int width = frame.width(), height = frame.height();
    const std::size_t row_bytes = (std::size_t(width) + 7) / 8;
    std::vector<std::uint8_t> mask(row_bytes * std::size_t(height));
    const Quantiser& quantiser = frame.quantiser();
    const AlphaOutput alpha = quantiser.options().alpha;
    std::vector<std::uint32_t> codes(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        frame.codes(y, codes);
        std::uint8_t* row = mask.data() + row_bytes * std::size_t(y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            // With A8 the code carries its alpha in the top eight bits: 0x80FFFFFF is drawn,
            // 0x7FFFFFFF is not.
            const bool drawn = alpha == AlphaOutput::Key ? !quantiser.is_key(code)
                               : alpha == AlphaOutput::A8 ? (code >> 24) >= 128
                                                          : true;
            // The mask starts as zeros, so only drawn pixels are written: x = 10 sets 0x20 in byte
            // 1.
            if (drawn)
                row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return mask;
}

}  // namespace velmora
