/*
 * Turns what an image box shows into the packed bytes of a display frame. A BoxFrame quantises
 * canvas rows to codes, and its packer turns those into the rows of each plane. Both all() and
 * write() go plane by plane through plane_row(), which calls codes() for the pixel rows it needs.
 * Dithering is the exception to this row-by-row work: the constructor does it for a whole area,
 * and codes() later copies from that result.
 */
#include "core/encoding/box_frame.h"

#include <algorithm>
#include <array>

namespace velmora {

std::string PixelEncoding::description() const {
    std::string name(info().name);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    // The combined name replaces the suffix here, and the test below keeps a format already called
    // Rgb565A8 from getting the suffix as well.
    if (format == PixelFormat::Rgb565 && alpha_plane())
        return "RGB565A8";
    return alpha_plane() && format != PixelFormat::Rgb565A8 ? name + " and an alpha plane" : name;
}

Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0)
        return {};
    // A picture read from its own pixels is cropped to the box, never scaled, so a smaller one
    // keeps its size.
    if (read_from_own_pixels)
        return {std::min(picture_width, ImageBox::kWidth), std::min(picture_height, ImageBox::kHeight)};
    return destination_size(picture_width, picture_height);
}

Rect picture_rect(const Picture& picture) {
    if (picture.placement.is_box()) {
        const Size area = picture_area(picture.is_bitmap(), picture.width(), picture.height());
        return {0, 0, area.width, area.height};
    }
    // Outside the box placement the rectangle comes from the painted image, so there is none until
    // one exists.
    if (picture.empty() || !picture.painted)
        return {};
    return {picture.painted->left, picture.painted->top, picture.painted->size.width, picture.painted->size.height};
}

namespace {

Size frame_size_of(ImageBox& box) {
    if (box.picture() && box.picture()->placement.frame_is_target)
        return box.framebuffer().size();
    return {kFrameWidth, kFrameHeight};
}

}  // namespace

// The canvas is fetched once: the surface a box hands out stays the same while nothing
// changes its picture.
BoxFrame::BoxFrame(ImageBox& box, const PixelEncoding& encoding, Rect area)
    : canvas_(box.Canvas()), quantiser_(encoding.info(), encoding.quantise),
      shape_(frame_shape(encoding.info(), frame_size_of(box).width, frame_size_of(box).height, encoding.layout,
                         encoding.alpha_plane())),
      packer_(encoding.info(), encoding.layout, shape_.width, shape_.height, encoding.alpha_plane()),
      columns_(box.picture() && box.picture()->placement.frame_is_target ? shape_.width : ImageBox::kWidth) {
    if (encoding.quantise.dither == Dither::None)
        return;
    // Both edges are clamped before subtracting, so an area partly outside shrinks instead of
    // shifting: left -10 with width 30 gives left 0 and width 20.
    const int left = std::clamp(area.left, 0, columns_), top = std::clamp(area.top, 0, shape_.height);
    dithered_ = {left, top, std::clamp(area.left + area.width, 0, columns_) - left,
                 std::clamp(area.top + area.height, 0, shape_.height) - top};
    if (dithered_.empty())
        return;
    std::vector<TColor> picture(std::size_t(dithered_.width) * std::size_t(dithered_.height));
    std::vector<TColor> row(static_cast<std::size_t>(columns_));
    for (int y = 0; y < dithered_.height; ++y) {
        canvas_.read_row(dithered_.top + y, row);
        std::copy_n(row.begin() + dithered_.left, dithered_.width, picture.begin() + std::ptrdiff_t(y) * dithered_.width);
    }
    // Diffused error makes a pixel depend on its neighbours, so the area is dithered in one go;
    // rows can then be asked for singly, in any order, and still match.
    dithered_codes_ = quantiser_.dithered(picture, dithered_.width, dithered_.height);
}

// The span needs room for shape_.width codes, which may be more than the columns read from the
// canvas.
void BoxFrame::codes(int y, std::span<std::uint32_t> codes) const {
    // The box's rows are read into a buffer on the stack; only a larger target takes one
    // from the heap.
    std::array<TColor, ImageBox::kWidth> small;
    std::vector<TColor> large;
    std::span<TColor> row(small);
    if (columns_ > ImageBox::kWidth) {
        large.resize(std::size_t(columns_));
        row = large;
    }
    row = row.first(std::size_t(columns_));
    canvas_.read_row(y, row);
    quantiser_.codes(row, codes.first(std::size_t(columns_)));
    // The plain codes just written are replaced only inside the dithered area; one without height
    // matches no row.
    if (y >= dithered_.top && y < dithered_.top + dithered_.height) {
        const std::uint32_t* dithered = dithered_codes_.data() + std::size_t(y - dithered_.top) * std::size_t(dithered_.width);
        std::copy_n(dithered, dithered_.width, codes.begin() + dithered_.left);
    }
    // The right 64 columns of every row of the box's frame are white.
    std::fill(codes.begin() + columns_, codes.begin() + shape_.width, quantiser_.fill_code());
}

void BoxFrame::plane_row(int plane, int row, std::span<std::uint8_t> bytes) const {
    const std::size_t width = std::size_t(shape_.width);
    // An alpha plane has a row of bytes for each row of pixels, whatever the first plane's scan.
    const int unit = plane == 0 || quantiser_.format().kind == PixelKind::Planes ? shape_.rows_per_unit : 1;
    const int first = row * unit;
    // The last unit may be short: with 2 rows per unit and a height of 5, row 2 starts at pixel
    // row 4 and gets one row.
    const int rows = std::min(unit, shape_.height - first);
    std::vector<std::uint32_t> codes(width * std::size_t(rows));
    for (int r = 0; r < rows; ++r)
        this->codes(first + r, std::span(codes).subspan(std::size_t(r) * width, width));
    packer_.pack_row(plane, codes, bytes);
}

std::vector<std::uint8_t> BoxFrame::all() const {
    std::vector<std::uint8_t> bytes(shape_.bytes());
    // Runs on across planes, so they lie back to back in the order of shape_.planes.
    std::size_t at = 0;
    for (std::size_t p = 0; p < shape_.planes.size(); ++p) {
        const PlaneShape& plane = shape_.planes[p];
        for (int row = 0; row < plane.rows; ++row, at += plane.row_bytes)
            plane_row(int(p), row, std::span(bytes).subspan(at, plane.row_bytes));
    }
    return bytes;
}

void BoxFrame::write(ByteSink& sink, const std::function<void(int row)>& after_row) const {
    constexpr int kRowsAtOnce = 20;
    for (std::size_t p = 0; p < shape_.planes.size(); ++p) {
        const PlaneShape& plane = shape_.planes[p];
        std::vector<std::uint8_t> bytes(plane.row_bytes * kRowsAtOnce);
        for (int top = 0; top < plane.rows; top += kRowsAtOnce) {
            const int count = std::min(kRowsAtOnce, plane.rows - top);
            for (int row = top; row < top + count; ++row)
                plane_row(int(p), row, std::span(bytes).subspan(std::size_t(row - top) * plane.row_bytes, plane.row_bytes));
            // Only the first plane reports its rows. They are still packed in batches but written
            // singly, so after_row(row) runs once that row is in the sink and before the next is
            // written.
            if (after_row && p == 0) {
                // Told row by row, as each is written.
                for (int row = top; row < top + count; ++row) {
                    sink.write(std::span(bytes).subspan(std::size_t(row - top) * plane.row_bytes, plane.row_bytes));
                    after_row(row);
                }
                continue;
            }
            // The buffer is reused, so a short last batch must be cut to its count: 50 rows go out
            // as 20, 20 and 10, without leftovers of the previous batch.
            sink.write(std::span(bytes).first(plane.row_bytes * std::size_t(count)));
        }
    }
}

}  // namespace velmora
