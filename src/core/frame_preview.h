#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/encoding/packer.h"
#include "core/encoding/quantiser.h"

namespace velmora {

// What the display shows for a frame's bytes, as 8-bit RGB: each pixel's code widened
// back to 8 bits (a palette's colour, a lit pixel white on black), so the banding of the
// packing is visible. A pixel with alpha (its format's, an alpha plane's, or the key's 0)
// is shown over a grey checkerboard of 8 x 8 squares as its alpha says.
class FramePreview {
public:
    FramePreview(const Quantiser& quantiser, const Packer& packer) : quantiser_(quantiser), packer_(packer) {}

    int width() const { return packer_.shape().width; }
    int height() const { return packer_.shape().height; }
    // Row y as 3 bytes a pixel into `rgb`.
    void row(std::span<const std::uint8_t> frame, int y, std::span<std::uint8_t> rgb) const;
    // The whole frame as an 8-bit RGB PNG.
    std::vector<std::uint8_t> png(std::span<const std::uint8_t> frame) const;

private:
    const Quantiser& quantiser_;
    const Packer& packer_;
};

}  // namespace velmora
