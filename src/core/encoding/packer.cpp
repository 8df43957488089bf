/*
 * Turns pixel codes into the bytes of a frame and back. frame_shape works out the planes, and a
 * Packer keeps that shape with the format and the layout, so that packing and unpacking use the
 * same offsets. pack_row fills one row of one plane, while unpack_row takes the whole frame and
 * gathers one pixel row from its planes. A code holds alpha, red, green and blue levels in bits
 * 24-31, 16-23, 8-15 and 0-7, or a grey level or index in its low bits. Levels must already fit
 * the format's fields, because packing does not mask them.
 */
#include "core/encoding/packer.h"

#include <algorithm>

#include "core/error.h"

namespace velmora {
namespace {

// Shifting a 32-bit value by 32 is undefined, so that width is answered apart. mask(5) is 31.
std::uint32_t mask(int bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1u; }

std::uint32_t alpha_of(std::uint32_t code) { return code >> 24; }
std::uint32_t red_of(std::uint32_t code) { return (code >> 16) & 0xFF; }
std::uint32_t green_of(std::uint32_t code) { return (code >> 8) & 0xFF; }
std::uint32_t blue_of(std::uint32_t code) { return code & 0xFF; }

// A word of `bytes` bytes in the layout's byte order.
void put_word(std::uint32_t word, int bytes, ByteOrder order, std::uint8_t* out) {
    // 0xF800 in two bytes becomes 00 F8 in little order and F8 00 in big order, whatever the
    // host's own order is.
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (order == ByteOrder::Little ? i : bytes - 1 - i);
        out[i] = std::uint8_t(word >> shift);
    }
}

// The inverse of put_word. Reading byte by byte also means that `in` needs no alignment.
std::uint32_t word_at(const std::uint8_t* in, int bytes, ByteOrder order) {
    std::uint32_t word = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = 8 * (order == ByteOrder::Little ? i : bytes - 1 - i);
        word |= std::uint32_t(in[i]) << shift;
    }
    return word;
}

// The colour fields of a word from the top: alpha (its bits), then red and blue in the
// colour order with green between them.
struct WordFields {
    int alpha_bits, red_bits, green_bits, blue_bits;
    bool blue_first;

    // Builds the word from the top field down, each shift making room for the next. With 5, 6 and
    // 5 bits, red 31, green 0 and blue 1 give 0xF801, or 0x081F with blue first. A level too large
    // for its field would spill into the one above it.
    std::uint32_t word(std::uint32_t code) const {
        const std::uint32_t high = blue_first ? blue_of(code) : red_of(code);
        const std::uint32_t low = blue_first ? red_of(code) : blue_of(code);
        const int high_bits = blue_first ? blue_bits : red_bits, low_bits = blue_first ? red_bits : blue_bits;
        std::uint32_t word = alpha_bits ? alpha_of(code) : 0;
        word = (word << high_bits) | high;
        word = (word << green_bits) | green_of(code);
        return (word << low_bits) | low;
    }
    // The inverse of word(). Levels come back at their own width and are not scaled up to 8 bits:
    // 0xF801 gives red 31 and blue 1, the code 0x1F0001.
    std::uint32_t code(std::uint32_t word) const {
        const int high_bits = blue_first ? blue_bits : red_bits, low_bits = blue_first ? red_bits : blue_bits;
        const std::uint32_t low = word & mask(low_bits);
        const std::uint32_t green = (word >> low_bits) & mask(green_bits);
        const std::uint32_t high = (word >> (low_bits + green_bits)) & mask(high_bits);
        const std::uint32_t alpha = alpha_bits ? (word >> (low_bits + green_bits + high_bits)) & mask(alpha_bits) : 0;
        const std::uint32_t red = blue_first ? low : high, blue = blue_first ? high : low;
        return alpha << 24 | red << 16 | green << 8 | blue;
    }
};

// The value a pixel of a format below a byte (and of i8, grey8 and a8) stores.
std::uint32_t small_value(const PixelFormatInfo& format, std::uint32_t code) {
    // Alpha formats keep their level in bits 24-31. The others drop those bits here, as they may
    // hold the level that goes into a separate alpha plane.
    return format.kind == PixelKind::Alpha ? alpha_of(code) : code & 0xFFFFFF;
}

std::uint32_t small_code(const PixelFormatInfo& format, std::uint32_t value) {
    return format.kind == PixelKind::Alpha ? value << 24 : value;
}

// Where pixel i of a row of `bits`-bit values sits in its byte.
int bit_shift(int i, int bits, BitOrder order) {
    // Needs a width that divides 8, so that no value crosses a byte. Pixel 1 of a 2-bit row has
    // shift 4 with Msb and 2 with Lsb.
    const int within = (i * bits) % 8;
    return order == BitOrder::Msb ? 8 - bits - within : within;
}

}  // namespace

FrameShape frame_shape(const PixelFormatInfo& format, int width, int height, const PackLayout& layout,
                       bool alpha_plane) {
    FrameShape shape{width, height, {}, 1};
    if (layout.scan == Scan::Pages) {
        shape.rows_per_unit = 8;
        // A last page that is only partly used still takes a whole row of bytes: 20 pixel rows
        // make (20 + 7) / 8 = 3 pages, the third holding 4 rows.
        shape.planes.push_back({std::size_t(width), (height + 7) / 8});
    } else {
        // Rounded up to whole bytes, so that each row starts on its own byte: 10 pixels of 1 bit
        // take 2 bytes.
        shape.planes.push_back({(std::size_t(width) * format.pixel_bits + 7) / 8, height});
    }
    // The second plane of Planes has the size of the first, while an alpha plane has a byte a
    // pixel and runs by rows even when the first plane is in pages.
    if (format.kind == PixelKind::Planes)
        shape.planes.push_back(shape.planes.front());
    else if (format.second_plane || alpha_plane)
        shape.planes.push_back({std::size_t(width), height});
    return shape;
}

// Holds the format by reference, so the PixelFormatInfo must outlive the Packer. The second plane
// of Planes does not by itself set alpha_plane_, since it holds colour bits and not alpha bytes.
Packer::Packer(const PixelFormatInfo& format, const PackLayout& layout, int width, int height, bool alpha_plane)
    : format_(format), layout_(layout), shape_(frame_shape(format, width, height, layout, alpha_plane)),
      alpha_plane_(alpha_plane || (format.second_plane && format.kind != PixelKind::Planes)) {
    if (layout.scan == Scan::Pages && !format.takes(kTakesPages))
        throw Error(std::string(format.name) + " is not written in pages");
}

void Packer::pack_row(int plane, std::span<const std::uint32_t> codes, std::span<std::uint8_t> bytes) const {
    const int width = shape_.width;
    std::uint8_t* out = bytes.data();
    // Cleared first, because the formats below a byte and Rgb444 OR their values in, and because
    // padding has to be 0. `bytes` must have room for the plane's row_bytes.
    std::fill_n(out, shape_.planes[std::size_t(plane)].row_bytes, std::uint8_t(0));
    if (plane == 1 && alpha_plane_) {
        for (int x = 0; x < width; ++x)
            out[x] = std::uint8_t(alpha_of(codes[std::size_t(x)]));
        return;
    }
    // The Planes format's planes: 1 where the pixel is black (index 0), then 1 where it
    // is the third colour (index 2); white is 0 in both.
    const auto planes_bit = [plane](std::uint32_t code) { return std::uint32_t(plane == 0 ? code == 0 : code == 2); };
    const bool bgr = layout_.colour_order == ColourOrder::Bgr;
    const ByteOrder order = layout_.byte_order;
    if (layout_.scan == Scan::Pages) {
        // The number of rows comes from the codes, so a short last page leaves its remaining bits
        // 0, even with invert.
        const int rows = int(codes.size()) / width;
        for (int x = 0; x < width; ++x) {
            std::uint32_t byte = 0;
            for (int r = 0; r < rows; ++r) {
                std::uint32_t bit = codes[std::size_t(r) * std::size_t(width) + std::size_t(x)] & 1u;
                if (layout_.invert)
                    bit ^= 1u;
                byte |= bit << (layout_.bit_order == BitOrder::Lsb ? r : 7 - r);
            }
            out[x] = std::uint8_t(byte);
        }
        return;
    }
    switch (format_.format) {
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb565A8:
    case PixelFormat::Argb1555:
    case PixelFormat::Argb4444:
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888: {
        const WordFields fields{format_.alpha_bits, format_.red_bits, format_.green_bits, format_.blue_bits, bgr};
        const int size = format_.pixel_bits / 8;
        const bool filled = format_.format == PixelFormat::Xrgb8888;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            // Rgb565A8 leaves its alpha to the second plane. Xrgb8888 fills its unused top byte
            // with 0xFF, which unpack_row masks off again.
            const std::uint32_t word =
                format_.format == PixelFormat::Rgb565A8 ? fields.word(code & 0xFFFFFF) : fields.word(code) | (filled ? 0xFF000000u : 0u);
            put_word(word, size, order, out + std::size_t(x) * std::size_t(size));
        }
        return;
    }
    case PixelFormat::Argb8565: {
        // Three bytes a pixel: the 16-bit colour in the layout's byte order, then alpha, which
        // stays third in either order.
        const WordFields fields{0, 5, 6, 5, bgr};
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            put_word(fields.word(code), 2, order, out + std::size_t(x) * 3);
            out[std::size_t(x) * 3 + 2] = std::uint8_t(alpha_of(code));
        }
        return;
    }
    case PixelFormat::Rgb666:
    case PixelFormat::Rgb888: {
        // Six-bit levels sit in the top bits of their bytes, so level 63 is stored as 252.
        const int shift = format_.format == PixelFormat::Rgb666 ? 2 : 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            std::uint8_t* pixel = out + std::size_t(x) * 3;
            pixel[0] = std::uint8_t((bgr ? blue_of(code) : red_of(code)) << shift);
            pixel[1] = std::uint8_t(green_of(code) << shift);
            pixel[2] = std::uint8_t((bgr ? red_of(code) : blue_of(code)) << shift);
        }
        return;
    }
    case PixelFormat::Rgb444: {
        // A stream of nibbles, the high nibble of each byte first.
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            const std::uint32_t nibbles[3] = {bgr ? blue_of(code) : red_of(code), green_of(code),
                                              bgr ? red_of(code) : blue_of(code)};
            for (int n = 0; n < 3; ++n) {
                // Pixel 0 takes nibbles 0 to 2 and pixel 1 starts at nibble 3, the low half of
                // byte 1. An odd width leaves the last low nibble 0.
                const std::size_t at = std::size_t(x) * 3 + std::size_t(n);
                out[at / 2] |= std::uint8_t(nibbles[n] << (at % 2 ? 0 : 4));
            }
        }
        return;
    }
    // Red takes 3 bits, green 3 and blue 2, and the colour order plays no part: levels 7, 3 and 2
    // give 0xEE.
    case PixelFormat::Rgb332:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t code = codes[std::size_t(x)];
            out[x] = std::uint8_t(red_of(code) << 5 | green_of(code) << 2 | blue_of(code));
        }
        return;
    case PixelFormat::Al88:
        for (int x = 0; x < width; ++x) {
            out[std::size_t(x) * 2] = std::uint8_t(codes[std::size_t(x)] & 0xFF);
            out[std::size_t(x) * 2 + 1] = std::uint8_t(alpha_of(codes[std::size_t(x)]));
        }
        return;
    default:
        break;
    }
    // One value of pixel_bits a pixel: grey, alpha, an index, or a plane's bit.
    const int bits = format_.pixel_bits;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t code = codes[std::size_t(x)];
        std::uint32_t value = format_.kind == PixelKind::Planes ? planes_bit(code) : small_value(format_, code);
        // Only the pixel's own bits are flipped, which keeps the padding at the end of the row 0.
        // A 2-bit value of 1 becomes 2.
        if (layout_.invert)
            value ^= mask(bits);
        if (bits == 8)
            out[x] = std::uint8_t(value);
        else
            out[std::size_t(x) * std::size_t(bits) / 8] |= std::uint8_t(value << bit_shift(x, bits, layout_.bit_order));
    }
}

void Packer::unpack_row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> codes) const {
    const int width = shape_.width;
    const PlaneShape& first = shape_.planes.front();
    const bool pages = layout_.scan == Scan::Pages;
    // With pages, eight pixel rows share a row of bytes: row 13 is read from page 1, bit 5 with
    // Lsb.
    const std::uint8_t* in = frame.data() + first.row_bytes * std::size_t(pages ? y / 8 : y);
    const bool bgr = layout_.colour_order == ColourOrder::Bgr;
    const ByteOrder order = layout_.byte_order;
    const auto with_alpha_plane = [&] {
        if (!alpha_plane_)
            return;
        // The alpha plane follows the whole first plane and is found by pixel row, so y is not
        // divided by 8 here even with pages.
        const std::uint8_t* alpha = frame.data() + first.bytes() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x)
            codes[std::size_t(x)] = (codes[std::size_t(x)] & 0xFFFFFF) | std::uint32_t(alpha[x]) << 24;
    };
    if (pages) {
        const int r = y % 8;
        for (int x = 0; x < width; ++x) {
            std::uint32_t bit = (in[x] >> (layout_.bit_order == BitOrder::Lsb ? r : 7 - r)) & 1u;
            codes[std::size_t(x)] = layout_.invert ? bit ^ 1u : bit;
        }
        with_alpha_plane();
        return;
    }
    switch (format_.format) {
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb565A8:
    case PixelFormat::Argb1555:
    case PixelFormat::Argb4444:
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888: {
        const bool xrgb = format_.format == PixelFormat::Xrgb8888;
        // Xrgb8888 is read without an alpha field, so its filler does not come back as an alpha
        // level.
        const WordFields fields{xrgb ? 0 : format_.alpha_bits, format_.red_bits, format_.green_bits, format_.blue_bits, bgr};
        const int size = format_.pixel_bits / 8;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t word = word_at(in + std::size_t(x) * std::size_t(size), size, order);
            codes[std::size_t(x)] = fields.code(xrgb ? word & 0xFFFFFF : word);
        }
        break;
    }
    case PixelFormat::Argb8565: {
        const WordFields fields{0, 5, 6, 5, bgr};
        for (int x = 0; x < width; ++x)
            codes[std::size_t(x)] = fields.code(word_at(in + std::size_t(x) * 3, 2, order)) |
                                    std::uint32_t(in[std::size_t(x) * 3 + 2]) << 24;
        break;
    }
    case PixelFormat::Rgb666:
    case PixelFormat::Rgb888: {
        const int shift = format_.format == PixelFormat::Rgb666 ? 2 : 0;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* pixel = in + std::size_t(x) * 3;
            const std::uint32_t first_channel = pixel[0] >> shift, green = pixel[1] >> shift, last = pixel[2] >> shift;
            codes[std::size_t(x)] = (bgr ? last : first_channel) << 16 | green << 8 | (bgr ? first_channel : last);
        }
        break;
    }
    case PixelFormat::Rgb444:
        for (int x = 0; x < width; ++x) {
            std::uint32_t nibbles[3];
            for (int n = 0; n < 3; ++n) {
                const std::size_t at = std::size_t(x) * 3 + std::size_t(n);
                nibbles[n] = (in[at / 2] >> (at % 2 ? 0 : 4)) & 0xF;
            }
            codes[std::size_t(x)] = (bgr ? nibbles[2] : nibbles[0]) << 16 | nibbles[1] << 8 | (bgr ? nibbles[0] : nibbles[2]);
        }
        break;
    case PixelFormat::Rgb332:
        for (int x = 0; x < width; ++x)
            codes[std::size_t(x)] = std::uint32_t(in[x] >> 5) << 16 | std::uint32_t((in[x] >> 2) & 7) << 8 | (in[x] & 3u);
        break;
    case PixelFormat::Al88:
        for (int x = 0; x < width; ++x)
            codes[std::size_t(x)] = in[std::size_t(x) * 2] | std::uint32_t(in[std::size_t(x) * 2 + 1]) << 24;
        break;
    case PixelFormat::Planes: {
        // `in` already stands at row y, and both planes have the same shape, so one plane's size
        // further on is the same row of the second.
        const std::uint8_t* colour = in + first.bytes();
        for (int x = 0; x < width; ++x) {
            const int shift = bit_shift(x, 1, layout_.bit_order);
            std::uint32_t black = (in[x / 8] >> shift) & 1u, third = (colour[x / 8] >> shift) & 1u;
            if (layout_.invert)
                black ^= 1u, third ^= 1u;
            // A pixel set in both planes shows the third colour, as three-colour panels show it.
            codes[std::size_t(x)] = third ? 2u : black ? 0u : 1u;
        }
        return;
    }
    default: {
        const int bits = format_.pixel_bits;
        for (int x = 0; x < width; ++x) {
            std::uint32_t value = bits == 8 ? in[x]
                                            : (in[std::size_t(x) * std::size_t(bits) / 8] >> bit_shift(x, bits, layout_.bit_order)) &
                                                  mask(bits);
            // Undoes the flip after the value is cut out, so that the neighbouring pixels' bits
            // play no part.
            if (layout_.invert)
                value ^= mask(bits);
            codes[std::size_t(x)] = small_code(format_, value);
        }
        break;
    }
    }
    with_alpha_plane();
}

}  // namespace velmora
