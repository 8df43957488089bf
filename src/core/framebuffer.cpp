#include "core/framebuffer.h"

#include <algorithm>

namespace velmora {

TColor Framebuffer::at(int x, int y) const {
    if (image_ && x < image_->size.width && y < image_->size.height)
        return image_->pixels[std::size_t(y) * std::size_t(image_->size.width) + std::size_t(x)];
    return kWindowBackground;
}

void Framebuffer::read_row(int y, std::span<TColor> out) const {
    std::size_t painted = 0;
    if (image_ && y < image_->size.height) {
        painted = std::min(out.size(), std::size_t(image_->size.width));
        std::copy_n(image_->pixels.data() + std::size_t(y) * std::size_t(image_->size.width), painted, out.begin());
    }
    std::fill(out.begin() + std::ptrdiff_t(painted), out.end(), kWindowBackground);
}

std::vector<TColor> Framebuffer::pixels() const {
    std::vector<TColor> all(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        read_row(y, std::span(all).subspan(std::size_t(y) * kWidth, kWidth));
    return all;
}

}  // namespace velmora
