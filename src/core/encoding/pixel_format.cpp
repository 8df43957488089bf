/*
 * Holds one constant table of pixel formats and answers lookups into it by enum value, by name or
 * by packed id. Two helpers fill nearly all the rows, and a compile-time check ties row order to
 * the enum, so the lookup by enum value is a plain index while the other two scan. Nothing is
 * built or changed at run time, so the references and spans handed out stay valid for the whole
 * program.
 */
#include "core/encoding/pixel_format.h"

#include <algorithm>
#include <array>

namespace velmora {
namespace {

using enum PixelFormat;

constexpr std::uint8_t kWords = kTakesByteOrder | kTakesColourOrder;
constexpr std::uint8_t kBits = kTakesBitOrder;

// Bit widths for colour formats; grey and index widths stay 0. pixel_bits counts the first plane
// only: rgb565a8 passes 16 with second_plane true and argb8565 passes 24 without it, and
// bits_per_pixel() gives 24 for both.
constexpr PixelFormatInfo colour(PixelFormat format, std::string_view name, int red, int green, int blue, int alpha,
                                 int pixel_bits, std::uint8_t layouts, std::uint8_t id, std::string_view help,
                                 bool second_plane = false) {
    // The values follow PixelFormatInfo's member order, so a member added in the middle must be
    // added here too. The casts are needed because braces refuse to narrow an int parameter.
    return {format, name, PixelKind::Colour, std::uint8_t(red), std::uint8_t(green), std::uint8_t(blue), 0, std::uint8_t(alpha), 0,
            std::uint8_t(pixel_bits), second_plane, layouts, id, help};
}

// The kind decides which width `bits` fills. For Alpha it replaces the `alpha` argument: a4 passes
// bits 4 and alpha 0 and gets alpha_bits 4, while al88, a Grey, gets 8 of each.
constexpr PixelFormatInfo levels(PixelFormat format, std::string_view name, PixelKind kind, int bits, int alpha,
                                 int pixel_bits, std::uint8_t layouts, std::uint8_t id, std::string_view help) {
    const auto b = std::uint8_t(bits);
    return {format, name, kind, 0, 0, 0,
            kind == PixelKind::Grey ? b : std::uint8_t(0),
            kind == PixelKind::Alpha ? b : std::uint8_t(alpha),
            kind == PixelKind::Indexed ? b : std::uint8_t(0),
            std::uint8_t(pixel_bits), false, layouts, id, help};
}

// A new row goes at its enumerator's position with an id no other row has; moving a row must not
// change its id. Planes is written out because levels() always leaves second_plane false.
constexpr std::array kFormats = {
    colour(Rgb565, "rgb565", 5, 6, 5, 0, 16, kWords, 1, "16-bit words, red in bits 15-11 (the window's frame)"),
    colour(Rgb565A8, "rgb565a8", 5, 6, 5, 8, 16, kWords, 2, "the RGB565 words, then one alpha byte a pixel",
           true),
    colour(Argb8565, "argb8565", 5, 6, 5, 8, 24, kWords, 3, "each pixel's RGB565 word, then its alpha byte"),
    colour(Rgb666, "rgb666", 6, 6, 6, 0, 24, kTakesColourOrder, 4,
           "three bytes, each channel's top 6 bits in bits 7-2 (18-bit panels)"),
    colour(Rgb888, "rgb888", 8, 8, 8, 0, 24, kTakesColourOrder, 5, "three bytes: red, green, blue"),
    colour(Xrgb8888, "xrgb8888", 8, 8, 8, 0, 32, kWords, 6, "32-bit words 0xFFRRGGBB, little-endian"),
    colour(Argb8888, "argb8888", 8, 8, 8, 8, 32, kWords, 7, "32-bit words 0xAARRGGBB, little-endian"),
    colour(Rgb444, "rgb444", 4, 4, 4, 0, 12, kTakesColourOrder, 8, "12 bits a pixel, two pixels in three bytes"),
    colour(Rgb332, "rgb332", 3, 3, 2, 0, 8, 0, 9, "one byte a pixel: RRRGGGBB"),
    colour(Argb1555, "argb1555", 5, 5, 5, 1, 16, kWords, 10, "16-bit words, alpha in bit 15"),
    colour(Argb4444, "argb4444", 4, 4, 4, 4, 16, kWords, 11, "16-bit words, alpha in bits 15-12"),
    levels(Grey8, "grey8", PixelKind::Grey, 8, 0, 8, 0, 12, "one grey byte a pixel"),
    levels(Grey4, "grey4", PixelKind::Grey, 4, 0, 4, kBits, 13, "16 greys, two pixels a byte"),
    levels(Grey2, "grey2", PixelKind::Grey, 2, 0, 2, kBits, 14, "4 greys, four pixels a byte"),
    levels(Mono, "mono", PixelKind::Grey, 1, 0, 1, kBits | kTakesPages, 15, "1 bit a pixel, 1 where it is lit"),
    levels(Al88, "al88", PixelKind::Grey, 8, 8, 16, 0, 16, "a grey byte, then an alpha byte, each pixel"),
    levels(A8, "a8", PixelKind::Alpha, 8, 0, 8, 0, 17, "alpha alone, one byte a pixel"),
    levels(A4, "a4", PixelKind::Alpha, 4, 0, 4, kBits, 18, "alpha alone, 4 bits a pixel"),
    levels(A2, "a2", PixelKind::Alpha, 2, 0, 2, kBits, 19, "alpha alone, 2 bits a pixel"),
    levels(A1, "a1", PixelKind::Alpha, 1, 0, 1, kBits, 20, "alpha alone, 1 bit a pixel"),
    levels(I1, "i1", PixelKind::Indexed, 1, 0, 1, kBits, 21, "2 palette colours, 1 bit a pixel (--palette)"),
    levels(I2, "i2", PixelKind::Indexed, 2, 0, 2, kBits, 22, "4 palette colours, 2 bits a pixel (--palette)"),
    levels(I4, "i4", PixelKind::Indexed, 4, 0, 4, kBits, 23, "16 palette colours, 4 bits a pixel (--palette)"),
    levels(I8, "i8", PixelKind::Indexed, 8, 0, 8, 0, 24, "256 palette colours, one byte a pixel (--palette)"),
    PixelFormatInfo{Planes, "planes", PixelKind::Planes, 0, 0, 0, 0, 0, 2, 1, true, kBits, 25,
                    "two 1-bit planes, black then red or yellow (--palette bwr or bwy)"},
};

static_assert(std::all_of(kFormats.begin(), kFormats.end(), [](const PixelFormatInfo& info) {
    // The lambda must take the row by reference, since its address gives its index.
    return &info - kFormats.data() == std::ptrdiff_t(info.format);
}), "the table is in the enum's order");

}  // namespace

std::span<const PixelFormatInfo> pixel_formats() { return kFormats; }

// The index is unchecked, so the format must be a real enumerator.
const PixelFormatInfo& pixel_format_info(PixelFormat format) { return kFormats[std::size_t(format)]; }

// The match is exact, case included: "RGB565" gives nullopt.
std::optional<PixelFormat> pixel_format_named(std::string_view name) {
    for (const PixelFormatInfo& info : kFormats)
        if (info.name == name)
            return info.format;
    return std::nullopt;
}

// An id is not an enum value and must not be cast to one: 15 is Mono here, whose enum value is 14.
// Id 0 and those above 25 give nullopt.
std::optional<PixelFormat> pixel_format_with_packed_id(std::uint8_t id) {
    for (const PixelFormatInfo& info : kFormats)
        if (info.packed_id == id)
            return info.format;
    return std::nullopt;
}

}  // namespace velmora
