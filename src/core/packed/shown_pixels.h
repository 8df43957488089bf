#pragma once

#include <cstdint>
#include <span>

#include "core/color.h"
#include "core/encoding/packer.h"
#include "core/encoding/quantiser.h"
#include "core/packed/packed_writer.h"

namespace velmora {

// What a display shows for the pixels of a packed file's frames, as the conversion's
// preview shows them (the packer's codes through the quantiser's shown colours): each
// pixel's colour with its alpha in the top byte (0xFF without alpha). Mono shows lit
// pixels white on black, indexed pixels their palette's colour, planes black, white and
// the third colour, alpha-only formats black with their alpha; an inverted frame shows as
// it would without --invert.
class ShownPixels {
public:
    // Throws Error for a palette its format cannot index.
    explicit ShownPixels(const PackedLayout& layout);

    bool has_alpha() const { return packed_has_alpha(layout_); }
    // Pixel row y of a frame's bytes (packed_frame_shape), width of them.
    void row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> shown) const;
    // Whether the bytes that hold pixel row y are the same in two frames, so that it
    // shows the same (cheaper than comparing what it shows).
    bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int y) const;

private:
    PackedLayout layout_;
    Packer packer_;
    Quantiser quantiser_;
};

}  // namespace velmora
