#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/encoding/pixel_format.h"

namespace velmora {

// Which field of a word holds red: rgb puts red in the high bits and blue in the low ones
// (the frame as the window writes it); bgr swaps the two, for displays wired blue first.
enum class ColourOrder { Rgb, Bgr };

// Little: low byte first, the frame as the window writes it. Big: high byte first.
enum class ByteOrder { Little, Big };

// Which pixel of a byte holding several comes first: the highest bits (msb, as Adafruit
// GFX's drawBitmap) or the lowest (lsb, as XBM and u8g2). With pages: which bit is the top pixel.
enum class BitOrder { Msb, Lsb };

// Rows: each row of pixels from the left, starting on a byte. Pages (mono only): each byte
// a column of 8 pixels, a page of 8 rows after another, as SSD1306 and SH1106 take them.
enum class Scan { Rows, Pages };

// How codes become bytes; the defaults give the window's frame.
struct PackLayout {
    ByteOrder byte_order = ByteOrder::Little;
    ColourOrder colour_order = ColourOrder::Rgb;
    BitOrder bit_order = BitOrder::Msb;  // with pages, Lsb unless asked for otherwise
    Scan scan = Scan::Rows;
    bool invert = false;  // every pixel's bits flipped (padding stays 0)
    bool operator==(const PackLayout&) const = default;
};

// One plane of a frame: `rows` rows of `row_bytes` bytes. With pages a row is a page:
// `width` bytes for 8 rows of pixels.
struct PlaneShape {
    std::size_t row_bytes = 0;
    int rows = 0;
    std::size_t bytes() const { return row_bytes * std::size_t(rows); }
    bool operator==(const PlaneShape&) const = default;
};

// A frame's bytes as the raw file holds them: each plane whole, one after the other.
struct FrameShape {
    int width = 0;
    int height = 0;
    std::vector<PlaneShape> planes;
    // Pixel rows one row of the first plane holds: 1, or 8 with pages.
    int rows_per_unit = 1;
    std::size_t bytes() const {
        std::size_t total = 0;
        for (const PlaneShape& plane : planes)
            total += plane.bytes();
        return total;
    }
    bool operator==(const FrameShape&) const = default;
};

// The shape of a width x height frame in the format: its first plane, then the alpha
// plane of rgb565a8 (or of `alpha_plane`, --alpha a8 on a format without alpha of its
// own: one byte a pixel), or the second plane of Planes.
FrameShape frame_shape(const PixelFormatInfo& format, int width, int height, const PackLayout& layout,
                       bool alpha_plane = false);

// Turns a frame's codes (see Quantiser) into its bytes, a row (a page) at a time, and
// back, for previews and --inspect. Bits of a byte not taken by a pixel are 0.
class Packer {
public:
    Packer(const PixelFormatInfo& format, const PackLayout& layout, int width, int height, bool alpha_plane = false);

    const FrameShape& shape() const { return shape_; }

    // Row `row` of plane `plane` from the codes of its pixel rows: rows_per_unit rows of
    // width codes (fewer at the bottom of the last page; the rest is padding). An alpha
    // plane takes each code's alpha level (bits 24-31).
    void pack_row(int plane, std::span<const std::uint32_t> codes, std::span<std::uint8_t> bytes) const;
    // The codes of pixel row y from the frame's bytes (every plane, as the raw file holds
    // them): what pack_row packed, the alpha plane's bytes back in bits 24-31.
    void unpack_row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> codes) const;

private:
    const PixelFormatInfo& format_;
    PackLayout layout_;
    FrameShape shape_;
    bool alpha_plane_;
};

}  // namespace velmora
