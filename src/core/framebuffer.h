#pragma once

#include <array>
#include <cstddef>

#include "core/color.h"

namespace velmora {

// The window background behind and around the picture, whatever the desktop theme.
inline constexpr TColor kWindowBackground = rgb(240, 240, 240);

// The image box's own 176 x 220 framebuffer: what the box shows on screen, as last
// painted. Pixels are TColor values (byte 3 zero).
struct Framebuffer {
    static constexpr int kWidth = 176;
    static constexpr int kHeight = 220;
    std::array<TColor, std::size_t(kWidth) * kHeight> pixels;

    Framebuffer() { pixels.fill(kWindowBackground); }
    TColor at(int x, int y) const { return pixels[std::size_t(y) * kWidth + std::size_t(x)]; }
    TColor& at(int x, int y) { return pixels[std::size_t(y) * kWidth + std::size_t(x)]; }
};

}  // namespace velmora
