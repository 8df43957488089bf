/*
 * Decodes a packed frame's bytes into display colours one pixel row at a time, and compares rows
 * of two frames on their stored bytes alone, without decoding.
 */
#include "core/packed/shown_pixels.h"

#include <algorithm>
#include <vector>

namespace velmora {
namespace {

QuantiseOptions shown_options(const PackedLayout& layout) {
    QuantiseOptions options;
    options.palette = layout.palette;
    // Only a separate alpha plane asks for A8; a format with alpha of its own keeps the default
    // option.
    if (layout.alpha_plane)
        options.alpha = AlphaOutput::A8;
    return options;
}

}  // namespace

ShownPixels::ShownPixels(const PackedLayout& layout)
    : layout_(layout),
      packer_(pixel_format_info(layout.format), layout.pack, layout.width, layout.height, layout.alpha_plane),
      quantiser_(pixel_format_info(layout.format), shown_options(layout)) {}

void ShownPixels::row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> shown_row) const {
    std::vector<std::uint32_t> codes(std::size_t(layout_.width));
    packer_.unpack_row(frame, y, codes);
    // The loop runs for the layout's width and checks no bounds, so shown_row must hold at least
    // that many entries.
    for (std::size_t x = 0; x < codes.size(); ++x)
        shown_row[x] = quantiser_.shown(codes[x]);
}

bool ShownPixels::same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int y) const {
    // Each plane's row (or page) that holds pixel row y.
    const FrameShape& shape = packer_.shape();
    std::size_t start = 0;
    for (std::size_t p = 0; p < shape.planes.size(); ++p) {
        const PlaneShape& plane = shape.planes[p];
        // A plane with as many rows as the picture is indexed by y itself, any other by page: with
        // 8 rows a unit, row 19 lies in page 19 / 8 = 2. A change to another row of that page then
        // also gives false, so false does not prove that row y looks different.
        const bool paged = plane.rows != shape.height;
        const std::size_t at = start + plane.row_bytes * std::size_t(paged ? y / shape.rows_per_unit : y);
        if (!std::equal(a.begin() + std::ptrdiff_t(at), a.begin() + std::ptrdiff_t(at + plane.row_bytes),
                        b.begin() + std::ptrdiff_t(at)))
            return false;
        start += plane.bytes();
    }
    return true;
}

}  // namespace velmora
