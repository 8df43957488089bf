#include "core/packed/shown_pixels.h"

#include <algorithm>

#include "core/colour_levels.h"

namespace velmora {
namespace {

// A level of `bits` bits as 8 bits, its bits repeated into the low ones.
std::uint32_t widened(std::uint32_t level, int bits) {
    if (bits >= 8)
        return level >> (bits - 8);
    std::uint32_t value = 0;
    int filled = 0;
    for (; filled < 8; filled += bits)
        value = value << bits | level;
    return (value >> (filled - 8)) & 0xFF;
}

std::uint32_t shown(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha = 0xFF) {
    return red | green << 8 | blue << 16 | alpha << 24;
}

// Channels of a value laid out alpha, red, green, blue from its highest bits down.
std::uint32_t shown_fields(std::uint32_t value, int alpha_bits, int red_bits, int green_bits, int blue_bits,
                           ColourOrder order) {
    const auto field = [&](int shift, int bits) { return (value >> shift) & ((1u << bits) - 1); };
    std::uint32_t blue = field(0, blue_bits), green = field(blue_bits, green_bits),
                  red = field(blue_bits + green_bits, red_bits);
    if (order == ColourOrder::Bgr)
        std::swap(red, blue);
    const std::uint32_t alpha =
        alpha_bits ? widened(field(blue_bits + green_bits + red_bits, alpha_bits), alpha_bits) : 0xFF;
    return shown(widened(red, red_bits), widened(green, green_bits), widened(blue, blue_bits), alpha);
}

}  // namespace

ShownPixels::ShownPixels(const PackedLayout& layout)
    : layout_(layout), geometry_(band_geometry(layout)), info_(pixel_format_info(layout.format)) {}

std::uint32_t ShownPixels::code(std::span<const std::uint8_t> frame, int plane, int x, int y) const {
    const bool pages = this->pages();
    const int bits = plane == 0 ? info_.pixel_bits : geometry_.second_bits;
    const std::size_t start = plane == 0 ? 0 : geometry_.row_bytes(0) * std::size_t(geometry_.rows);
    const bool lsb = layout_.pack.bit_order == BitOrder::Lsb && info_.takes(kTakesBitOrder);
    // The alpha plane added to a format is never inverted; the format's own bits are.
    const std::uint8_t flip = layout_.pack.invert && (plane == 0 || info_.kind == PixelKind::Planes) ? 0xFF : 0;
    const std::size_t row = start + std::size_t(pages ? y / 8 : y) * geometry_.row_bytes(plane);
    if (pages) {
        const int bit = lsb ? y % 8 : 7 - y % 8;
        return ((frame[row + std::size_t(x)] ^ flip) >> bit) & 1u;
    }
    if (bits < 8) {
        const int per_byte = 8 / bits, at = x % per_byte;
        const int shift = lsb ? at * bits : 8 - bits * (at + 1);
        return ((frame[row + std::size_t(x / per_byte)] ^ flip) >> shift) & ((1u << bits) - 1);
    }
    if (bits == 12) {  // two pixels in three bytes, the first in the high nibbles
        const std::size_t pair = row + std::size_t(x / 2) * 3;
        const auto byte = [&](std::size_t i) { return std::uint32_t(frame[pair + i] ^ flip); };
        return x % 2 == 0 ? byte(0) << 4 | byte(1) >> 4 : (byte(1) & 0xF) << 8 | byte(2);
    }
    // Whole bytes: words in their byte order, other formats' bytes first to last.
    const std::size_t bytes = std::size_t(bits / 8), first = row + std::size_t(x) * bytes;
    const bool little = plane == 0 && info_.takes(kTakesByteOrder) && layout_.pack.byte_order == ByteOrder::Little &&
                        info_.format != PixelFormat::Argb8565;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint32_t byte = frame[first + (little ? bytes - 1 - i : i)] ^ flip;
        value = value << 8 | byte;
    }
    return value;
}

std::uint32_t ShownPixels::shown_code(std::uint32_t code, std::uint32_t second) const {
    const ColourOrder order = info_.takes(kTakesColourOrder) ? layout_.pack.colour_order : ColourOrder::Rgb;
    const auto entry = [&](std::uint32_t index) {
        const auto& colours = layout_.palette.colours;
        const std::uint32_t rgb = index < colours.size() ? colours[index] : 0;
        return shown(rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF);
    };
    switch (info_.format) {
    case PixelFormat::Rgb565:
    case PixelFormat::Rgb565A8:
        return shown_colour(std::uint16_t(code), order) | 0xFF000000u;
    case PixelFormat::Argb8565: {
        // The word in its byte order, then the alpha byte: read first to last.
        const std::uint32_t word = code >> 8;
        const std::uint32_t value =
            layout_.pack.byte_order == ByteOrder::Little ? (word >> 8) | (word & 0xFF) << 8 : word;
        return (shown_colour(std::uint16_t(value), order) & 0xFFFFFF) | (code & 0xFF) << 24;
    }
    case PixelFormat::Rgb666:  // each channel in bits 7-2 of its byte
        return shown_fields((code >> 18 & 0x3F) << 12 | (code >> 10 & 0x3F) << 6 | (code >> 2 & 0x3F), 0, 6, 6, 6,
                            order);
    case PixelFormat::Rgb888:
    case PixelFormat::Xrgb8888:
        return shown_fields(code & 0xFFFFFF, 0, 8, 8, 8, order);
    case PixelFormat::Argb8888:
        return shown_fields(code, 8, 8, 8, 8, order);
    case PixelFormat::Rgb444:
        return shown_fields(code, 0, 4, 4, 4, order);
    case PixelFormat::Rgb332:
        return shown_fields(code, 0, 3, 3, 2, ColourOrder::Rgb);
    case PixelFormat::Argb1555:
        return shown_fields(code, 1, 5, 5, 5, order);
    case PixelFormat::Argb4444:
        return shown_fields(code, 4, 4, 4, 4, order);
    case PixelFormat::Grey8:
    case PixelFormat::Grey4:
    case PixelFormat::Grey2:
    case PixelFormat::Mono: {
        const std::uint32_t grey = widened(code, info_.grey_bits);
        return shown(grey, grey, grey);
    }
    case PixelFormat::Al88:
        return shown(code >> 8, code >> 8, code >> 8, code & 0xFF);
    case PixelFormat::A8:
    case PixelFormat::A4:
    case PixelFormat::A2:
    case PixelFormat::A1:
        return shown(0, 0, 0, widened(code, info_.alpha_bits));
    case PixelFormat::I1:
    case PixelFormat::I2:
    case PixelFormat::I4:
    case PixelFormat::I8:
        return entry(code);
    case PixelFormat::Planes:  // black, white, then the colour, which wins over black
        return entry(second ? 2 : code ? 0 : 1);
    }
    return 0;
}

void ShownPixels::row(std::span<const std::uint8_t> frame, int y, std::span<std::uint32_t> shown_row) const {
    const bool alpha_plane = layout_.alpha_plane || info_.format == PixelFormat::Rgb565A8;
    const std::size_t alpha_start =
        geometry_.row_bytes(0) * std::size_t(geometry_.rows) + std::size_t(y) * std::size_t(layout_.width);
    for (int x = 0; x < layout_.width; ++x) {
        const std::uint32_t second = info_.kind == PixelKind::Planes ? code(frame, 1, x, y) : 0;
        std::uint32_t colour = shown_code(code(frame, 0, x, y), second);
        if (alpha_plane)
            colour = (colour & 0xFFFFFF) | std::uint32_t(frame[alpha_start + std::size_t(x)]) << 24;
        shown_row[std::size_t(x)] = colour;
    }
}

bool ShownPixels::same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int y) const {
    const std::size_t first_row = geometry_.row_bytes(0), second_row = geometry_.row_bytes(1);
    const std::size_t first = std::size_t(pages() ? y / 8 : y) * first_row;
    const std::size_t second = first_row * std::size_t(geometry_.rows) + std::size_t(y) * second_row;
    return std::equal(a.begin() + std::ptrdiff_t(first), a.begin() + std::ptrdiff_t(first + first_row),
                      b.begin() + std::ptrdiff_t(first)) &&
           std::equal(a.begin() + std::ptrdiff_t(second), a.begin() + std::ptrdiff_t(second + second_row),
                      b.begin() + std::ptrdiff_t(second));
}

}  // namespace velmora
