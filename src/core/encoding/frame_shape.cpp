#include "core/encoding/packer.h"

namespace velmora {

FrameShape frame_shape(const PixelFormatInfo& format, int width, int height, const PackLayout& layout,
                       bool alpha_plane) {
    FrameShape shape{width, height, {}, 1};
    // Pages only where the format takes them: for any other a row is a row.
    const bool pages = layout.scan == Scan::Pages && format.takes(kTakesPages);
    const PlaneShape first = pages ? PlaneShape{std::size_t(width), (height + 7) / 8}
                                   : PlaneShape{(std::size_t(width) * format.pixel_bits + 7) / 8, height};
    shape.planes.push_back(first);
    if (pages)
        shape.rows_per_unit = 8;
    if (format.kind == PixelKind::Planes)
        shape.planes.push_back(first);
    else if (format.second_plane || alpha_plane)
        shape.planes.push_back({std::size_t(width), height});
    return shape;
}

}  // namespace velmora
