/*
 * Composes the shown pixels on demand from a shared painted image and a fill colour, so no
 * composed copy is stored. at answers for one pixel and read_row for a row; pixels builds the
 * whole frame from read_row.
 */
#include "core/framebuffer.h"

#include <algorithm>

namespace velmora {

TColor Framebuffer::at(int x, int y) const {
    if (image_) {
        const int column = x - image_->left, row = y - image_->top;
        if (column >= 0 && row >= 0 && column < image_->size.width && row < image_->size.height)
            return image_->pixels[std::size_t(row) * std::size_t(image_->size.width) + std::size_t(column)];
    }
    return fill_;
}

void Framebuffer::read_row(int y, std::span<TColor> out) const {
    // Without an image the row is -1, so the test below covers both a missing image and a row
    // above it.
    const int row = image_ ? y - image_->top : -1;
    if (row < 0 || row >= image_->size.height) {
        std::fill(out.begin(), out.end(), fill_);
        return;
    }
    // The row is fill, image, fill: with left 20, an image 100 wide and 176 pixels asked for, that
    // is 20, 100 and 56. The minimums cut the image off where `out` ends.
    const std::size_t left = std::min(out.size(), std::size_t(image_->left));
    const std::size_t painted = std::min(out.size() - left, std::size_t(image_->size.width));
    std::fill_n(out.begin(), left, fill_);
    std::copy_n(image_->pixels.data() + std::size_t(row) * std::size_t(image_->size.width), painted,
                out.begin() + std::ptrdiff_t(left));
    std::fill(out.begin() + std::ptrdiff_t(left + painted), out.end(), fill_);
}

std::vector<TColor> Framebuffer::pixels() const {
    const std::size_t width = std::size_t(size_.width);
    std::vector<TColor> all(width * std::size_t(size_.height));
    for (int y = 0; y < size_.height; ++y)
        read_row(y, std::span(all).subspan(std::size_t(y) * width, width));
    return all;
}

}  // namespace velmora
