#include "core/test_pattern.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora {
namespace {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;

// The letters the bars' names need, 5 x 7, each row's leftmost pixel in bit 4.
struct Glyph {
    char letter;
    std::array<std::uint8_t, kGlyphHeight> rows;
};

constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}}, {'%', {0x19, 0x1A, 0x02, 0x04, 0x08, 0x0B, 0x13}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

const Glyph& glyph_of(char letter) {
    for (const Glyph& glyph : kGlyphs)
        if (glyph.letter == letter)
            return glyph;
    return kGlyphs[std::size(kGlyphs) - 1];
}

// A bar: its colour and its names at three lengths: whole, short, shortest.
struct Bar {
    std::uint8_t red, green, blue;
    std::array<std::string_view, 3> names;
};

const Bar kFullBars[] = {
    {255, 0, 0, {"RED", "RED", "R"}},
    {0, 255, 0, {"GREEN", "GRN", "G"}},
    {0, 0, 255, {"BLUE", "BLU", "B"}},
    {255, 255, 255, {"WHITE", "WHT", "W"}},
    {0, 0, 0, {"BLACK", "BLK", "K"}},
};

const Bar kHalfBars[] = {
    {128, 0, 0, {"RED 50%", "R 50%", "R50"}},
    {0, 128, 0, {"GREEN 50%", "GRN 50%", "G50"}},
    {0, 0, 128, {"BLUE 50%", "BLU 50%", "B50"}},
    {128, 128, 128, {"WHITE 50%", "WHT 50%", "W50"}},
};

// 0xAABBGGRR, opaque.
constexpr std::uint32_t pixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0xFF000000u | std::uint32_t(blue) << 16 | std::uint32_t(green) << 8 | red;
}

// Names are drawn in black on light bars and in white on dark ones, light by the grey
// that mono and the grey formats take, so that they stay readable there too.
std::uint32_t ink_on(const Bar& bar) {
    const int grey = (19595 * bar.red + 38470 * bar.green + 7471 * bar.blue + 32768) >> 16;
    return grey >= 128 ? pixel(0, 0, 0) : pixel(255, 255, 255);
}

int text_width(std::string_view text) { return int(text.size()) * (kGlyphWidth + 1) - 1; }

void draw_text(Image& image, std::string_view text, int left, int top, int scale, std::uint32_t ink) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Glyph& glyph = glyph_of(text[i]);
        const int glyph_left = left + int(i) * (kGlyphWidth + 1) * scale;
        for (int row = 0; row < kGlyphHeight * scale; ++row)
            for (int column = 0; column < kGlyphWidth * scale; ++column)
                if (glyph.rows[std::size_t(row / scale)] >> (kGlyphWidth - 1 - column / scale) & 1)
                    image.at(glyph_left + column, top + row) = ink;
    }
}

// A row of bars across rows [top, bottom), bar i over columns [i W / n, (i + 1) W / n)
// rounded up, each named at its foot with a margin of one scaled pixel around the name.
// Names are as long as they fit in every bar, then as large: one length and one scale for
// the row. A row too narrow for even its shortest names names the bars that still fit.
void draw_bars(Image& image, std::span<const Bar> bars, int top, int bottom, int largest_scale) {
    const int n = int(bars.size());
    const auto left_of = [&](int i) { return (i * image.width + n - 1) / n; };
    const auto name_of = [&](int i, std::size_t length) { return bars[std::size_t(i)].names[length]; };
    const auto fits = [&](int i, std::size_t length, int scale) {
        return (text_width(name_of(i, length)) + 2) * scale <= left_of(i + 1) - left_of(i) &&
               (kGlyphHeight + 2) * scale <= bottom - top;
    };
    const auto all_fit = [&](std::size_t length, int scale) {
        for (int i = 0; i < n; ++i)
            if (!fits(i, length, scale))
                return false;
        return true;
    };
    std::size_t length = 0;
    constexpr std::size_t kShortest = 2;
    while (length < kShortest && !all_fit(length, 1))
        ++length;
    int scale = largest_scale;
    while (scale > 1 && !all_fit(length, scale))
        --scale;
    for (int i = 0; i < n; ++i) {
        const Bar& bar = bars[std::size_t(i)];
        const int left = left_of(i), right = left_of(i + 1);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                image.at(x, y) = pixel(bar.red, bar.green, bar.blue);
        if (fits(i, length, scale)) {
            const std::string_view name = name_of(i, length);
            const int text_left = left + (right - left - text_width(name) * scale) / 2;
            draw_text(image, name, text_left, bottom - (kGlyphHeight + 1) * scale, scale, ink_on(bar));
        }
    }
}

// Black at the left to white at the right.
void draw_ramp(Image& image, int top) {
    for (int x = 0; x < image.width; ++x) {
        const auto grey = std::uint8_t(image.width == 1 ? 0 : x * 255 / (image.width - 1));
        for (int y = top; y < image.height; ++y)
            image.at(x, y) = pixel(grey, grey, grey);
    }
}

// A white right triangle with its right angle in the top-left corner, twice as wide as
// it is high: the one shape of the pattern that no turn or mirror maps onto itself.
void draw_mark(Image& image) {
    const int wide = std::max(4, std::min(image.width, image.height) / 4);
    const int high = wide / 2;
    for (int y = 0; y < std::min(high, image.height); ++y)
        for (int x = 0; x < std::min(wide, image.width); ++x)
            if (x * high + y * wide < wide * high)
                image.at(x, y) = pixel(255, 255, 255);
}

}  // namespace

Image test_pattern_image(int width, int height) {
    Image image = Image::blank(width, height);
    const int full_bottom = height * 2 / 5;
    const int half_bottom = height * 7 / 10;
    // Names grow with the pattern, so that they read from a step away on a large panel.
    const int largest_scale = std::max(1, std::min(width, height) / 80);
    draw_bars(image, kFullBars, 0, full_bottom, largest_scale);
    draw_bars(image, kHalfBars, full_bottom, half_bottom, largest_scale);
    draw_ramp(image, half_bottom);
    draw_mark(image);
    return image;
}

Picture test_pattern_picture(const Placement& placement) {
    Size size = placement.target;
    if (placement.orientation.swaps_sides())
        std::swap(size.width, size.height);
    PictureBuilder builder(Kind::PortableNetworkGraphic, placement);
    test_pattern_image(size.width, size.height).send_to(builder);
    return builder.finish();
}

}  // namespace velmora
