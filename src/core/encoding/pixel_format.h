#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora {

// Every pixel layout the converter writes. The order is the table's, not a stored value:
// a packed file records a format by its PixelFormatInfo::packed_id.
enum class PixelFormat : std::uint8_t {
    Rgb565, Rgb565A8, Argb8565, Rgb666, Rgb888, Xrgb8888, Argb8888, Rgb444, Rgb332, Argb1555, Argb4444,
    Grey8, Grey4, Grey2, Mono, Al88, A8, A4, A2, A1, I1, I2, I4, I8, Planes,
};

// What a pixel's code holds (see Quantiser): channel levels (with alpha where the format
// has it), a grey level (with alpha for al88), an alpha level alone, a palette index, or
// for Planes the index of a three-colour palette written as two 1-bit planes.
enum class PixelKind : std::uint8_t { Colour, Grey, Alpha, Indexed, Planes };

// Which of the packer's layout options a format takes.
enum LayoutOption : std::uint8_t {
    kTakesByteOrder = 1,    // stored as little-endian words whose bytes --byte-order swaps
    kTakesColourOrder = 2,  // red and blue trade places with --colour-order bgr
    kTakesBitOrder = 4,     // several pixels a byte: --bit-order says which comes first
    kTakesPages = 8,        // --scan pages: bytes of 8 pixels a column, page after page
};

struct PixelFormatInfo {
    PixelFormat format;
    std::string_view name;
    PixelKind kind;
    std::uint8_t red_bits = 0, green_bits = 0, blue_bits = 0;  // Colour; grey_bits for Grey
    std::uint8_t grey_bits = 0;
    std::uint8_t alpha_bits = 0;  // 0: no alpha of its own
    std::uint8_t index_bits = 0;  // Indexed and Planes: the palette has at most 2^index_bits entries
    // Bits a pixel takes in the first plane: 16 for rgb565, 12 for rgb444, 1 for mono.
    std::uint8_t pixel_bits = 0;
    // The alpha is a second plane of one byte a pixel after the first (rgb565a8), or for
    // Planes the second 1-bit plane.
    bool second_plane = false;
    std::uint8_t layouts = 0;       // LayoutOption bits
    std::uint8_t packed_id = 0;     // its number in a packed file (version 2); never reused
    std::string_view help;          // one line for --help and the page

    bool has_alpha() const { return alpha_bits > 0; }
    bool has_palette() const { return kind == PixelKind::Indexed || kind == PixelKind::Planes; }
    bool below_a_byte() const { return pixel_bits < 8; }
    bool takes(LayoutOption option) const { return (layouts & option) != 0; }
    // Bits a pixel takes in every plane together: 24 for rgb565a8, 2 for planes.
    int bits_per_pixel() const {
        return pixel_bits + (second_plane ? (kind == PixelKind::Planes ? pixel_bits : 8) : 0);
    }
};

// The table, in the order --help lists it; rgb565 first, the default.
std::span<const PixelFormatInfo> pixel_formats();
const PixelFormatInfo& pixel_format_info(PixelFormat format);
std::optional<PixelFormat> pixel_format_named(std::string_view name);
std::optional<PixelFormat> pixel_format_with_packed_id(std::uint8_t id);

}  // namespace velmora
