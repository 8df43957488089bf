#pragma once

#include <cstdint>
#include <span>

#include "core/color.h"
#include "core/packed/packed_writer.h"

namespace velmora {

// What a display shows for the pixels of a packed file's frames: each pixel's colour with
// its alpha in the top byte (0xFF without alpha). Channel levels widened back to 8 bits by
// bit replication, grey levels likewise (mono: lit pixels white on black), indexed pixels
// through the palette, planes as black, white and the third colour, alpha-only formats
// black with their alpha; an inverted frame shows as it would without --invert.
class ShownPixels {
public:
    explicit ShownPixels(const PackedLayout& layout);

    bool has_alpha() const { return packed_has_alpha(layout_); }
    // Pixel row y of a frame's bytes (packed_frame_shape), width of them.
    void row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> shown) const;
    // Whether the bytes that hold pixel row y are the same in two frames, so that it
    // shows the same (cheaper than comparing what it shows).
    bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int y) const;

private:
    // The bits of pixel x of pixel row y in the first or second plane, not inverted.
    std::uint32_t code(std::span<const std::uint8_t> frame, int plane, int x, int y) const;
    std::uint32_t shown_code(std::uint32_t code, std::uint32_t second) const;

    bool pages() const { return layout_.pack.scan == Scan::Pages && info_.takes(kTakesPages); }

    PackedLayout layout_;
    BandGeometry geometry_;
    const PixelFormatInfo& info_;
};

}  // namespace velmora
