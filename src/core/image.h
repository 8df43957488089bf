#pragma once

#include <cstdint>
#include <vector>

#include "core/limits.h"

namespace velmora {

// One decoded raster image. Pixels are row-major from the top-left corner, each
// 0xAABBGGRR: the colour layout of TColor with the alpha value in byte 3.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    // True when the image is held with 32 bits per pixel and its alpha byte carries
    // the file's transparency. Otherwise byte 3 of every pixel is 0xFF and unused.
    bool has_alpha = false;
    // Empty, or width x height entries with 1 where the image is transparent. Only
    // icon, cursor and icns pictures draw through it.
    std::vector<std::uint8_t> mask;
    // The colour depth the file stores the image with; chooses an icon's current image.
    int bits_per_pixel = 24;

    // A width x height image filled with opaque black, after checking the limits.
    static Image blank(int width, int height, const Limits& limits = {});

    bool empty() const { return width == 0 || height == 0; }
    std::uint32_t& at(int x, int y) { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Pixel with the given channels; alpha in byte 3.
constexpr std::uint32_t rgba(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 0xFF) {
    return std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16) |
           (std::uint32_t(alpha) << 24);
}

}  // namespace velmora
