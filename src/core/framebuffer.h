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
// A placement other than the box's gives it another size, fill and image position.
// Pixels are TColor values (byte 3 zero). The painted image is shared with the picture,
// never copied: it does not change once painted, and a copy would be fresh memory.
class Framebuffer {
public:
    static constexpr int kWidth = 176;
    static constexpr int kHeight = 220;

    // The background alone.
    Framebuffer() = default;
    explicit Framebuffer(std::shared_ptr<const PaintedImage> image) : image_(std::move(image)) {}
    // `fill` where the image does not reach.
    Framebuffer(std::shared_ptr<const PaintedImage> image, Size size, TColor fill)
        : image_(std::move(image)), size_(size), fill_(fill) {}

    Size size() const { return size_; }

    // 0 <= x < width, 0 <= y < height.
    TColor at(int x, int y) const;
    // Row y (0 <= y < height) at x = 0 .. out.size() - 1, out.size() <= width.
    void read_row(int y, std::span<TColor> out) const;
    // Every pixel, row-major from the top-left.
    std::vector<TColor> pixels() const;

private:
    std::shared_ptr<const PaintedImage> image_;
    Size size_{kWidth, kHeight};
    TColor fill_ = kWindowBackground;
};

}  // namespace velmora
