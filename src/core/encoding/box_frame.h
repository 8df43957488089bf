#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/byte_sink.h"
#include "core/encoding/packer.h"
#include "core/encoding/pixel_format.h"
#include "core/encoding/quantiser.h"
#include "core/image_box.h"
#include "core/placement.h"

namespace velmora {

inline constexpr int kFrameWidth = 240;
inline constexpr int kFrameHeight = 220;

// How a run's painted pixels become bytes: the format, its quantiser's options and its
// packer's layout. The defaults give the window's frame.
struct PixelEncoding {
    PixelFormat format = PixelFormat::Rgb565;
    QuantiseOptions quantise;
    PackLayout layout;

    const PixelFormatInfo& info() const { return pixel_format_info(format); }
    // An alpha plane of one byte a pixel follows the first: rgb565a8, or --alpha a8.
    bool alpha_plane() const { return quantise.alpha == AlphaOutput::A8 || format == PixelFormat::Rgb565A8; }
    // What the bytes hold, for a file's comment and --inspect: "RGB565", "RGB565A8", "MONO".
    std::string description() const;
    bool operator==(const PixelEncoding&) const = default;
};

// The part of the box, from its top-left corner, that holds the picture's own pixels:
// a bitmap is read from its own pixels (its top-left 176 x 220 at most), every other kind
// from the preview, where it fills its destination rectangle.
Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height);

// The picture's part of its frame: where the frame is dithered.
Rect picture_rect(const Picture& picture);

// The frame of a painted box in the encoding's bytes, made a row (a page) at a time:
// columns 0-175 from box.Canvas().Pixels(x, y), columns 176-239 white. A picture painted
// with a placement that makes the frame its target gives the target's size, every
// column from the canvas. Dithering changes only the pixels inside the picture area; the
// background around the picture is quantised exactly as without it. Only a dithered
// picture area is held whole (its codes, made here); every other row is read from the box
// when it is packed, so the box must stay as it is meanwhile.
class BoxFrame {
public:
    BoxFrame(ImageBox& box, const PixelEncoding& encoding, Rect picture_area);

    int width() const { return shape_.width; }
    int height() const { return shape_.height; }
    const FrameShape& shape() const { return shape_; }
    const Quantiser& quantiser() const { return quantiser_; }
    const Packer& packer() const { return packer_; }

    // The codes of pixel row y, 0 <= y < height().
    void codes(int y, std::span<std::uint32_t> codes) const;
    // Row `row` of plane `plane` (see FrameShape).
    void plane_row(int plane, int row, std::span<std::uint8_t> bytes) const;
    // The raw file's bytes: every plane whole, one after the other.
    std::vector<std::uint8_t> all() const;
    // Writes the raw file's bytes a few rows at a time: the whole frame is never held,
    // since its fresh memory would cost more than packing it. `after_row` is told each
    // row of the first plane once it is written.
    void write(ByteSink& sink, const std::function<void(int row)>& after_row = {}) const;

private:
    const Surface& canvas_;
    Quantiser quantiser_;
    FrameShape shape_;
    Packer packer_;
    int columns_;                       // read from the canvas; the rest are white
    Rect dithered_;                     // the dithered part of the picture area, empty without dithering
    std::vector<std::uint32_t> dithered_codes_;  // its codes, row-major
};

}  // namespace velmora
