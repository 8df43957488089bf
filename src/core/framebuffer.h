#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/color.h"
#include "core/painted_image.h"

namespace velmora {

// The window background behind and around the picture, whatever the desktop theme.
inline constexpr TColor kWindowBackground = rgb(240, 240, 240);

// The image box's own 176 x 220 framebuffer: what the box shows on screen, as last
// painted: the window background with the painted image over its top-left corner.
// Pixels are TColor values (byte 3 zero). The painted image is shared with the picture,
// never copied: it does not change once painted, and a copy would be fresh memory.
class Framebuffer {
public:
    static constexpr int kWidth = 176;
    static constexpr int kHeight = 220;

    // The background alone.
    Framebuffer() = default;
    explicit Framebuffer(std::shared_ptr<const PaintedImage> image) : image_(std::move(image)) {}

    // 0 <= x < kWidth, 0 <= y < kHeight.
    TColor at(int x, int y) const;
    // Row y (0 <= y < kHeight) at x = 0 .. out.size() - 1, out.size() <= kWidth.
    void read_row(int y, std::span<TColor> out) const;
    // Every pixel, row-major from the top-left.
    std::vector<TColor> pixels() const;

private:
    std::shared_ptr<const PaintedImage> image_;
};

}  // namespace velmora
