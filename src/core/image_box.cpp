/*
 * Holds the current picture and offers its pixels through one of two surfaces. Canvas picks
 * PictureSurface, which reads the picture's stored pixels, or WindowSurface, which reads the
 * framebuffer. set_picture marks the box for repainting and runs the callback, but the framebuffer
 * changes only in paint, so paint has to follow a picture change before WindowSurface shows it.
 * Both surfaces refer back to the box and look up its state at each read.
 */
#include "core/image_box.h"

#include <algorithm>

namespace velmora {

// A bitmap picture's own stored pixels at full size, whatever the preview shows.
class ImageBox::PictureSurface final : public Surface {
public:
    explicit PictureSurface(const ImageBox& box) : box_(box) {}
    TColor Pixels(int x, int y) const override {
        const Picture* picture = box_.picture_ ? &*box_.picture_ : nullptr;
        if (!picture || x < 0 || y < 0 || x >= picture->width() || y >= picture->height())
            return kInvalidColor;
        // Only the corner that the box covers is kept.
        if (x >= picture->stored_width || y >= picture->stored_height)
            return kInvalidColor;
        // Rows are stored_width apart, not width() apart, since just the kept corner is in the
        // array.
        return picture->stored[std::size_t(y) * std::size_t(picture->stored_width) + std::size_t(x)];
    }
    void read_row(int y, std::span<TColor> out) const override {
        const Picture* picture = box_.picture_ ? &*box_.picture_ : nullptr;
        std::size_t stored = 0;
        if (picture && y >= 0 && y < picture->stored_height) {
            // Copies what is stored and leaves the rest to the fill below: with stored_width 100
            // and 176 pixels asked for, 100 are copied and 76 become kInvalidColor. A missing
            // picture or a row outside the stored ones gives kInvalidColor throughout.
            stored = std::min(out.size(), std::size_t(picture->stored_width));
            std::copy_n(&picture->stored[std::size_t(y) * std::size_t(picture->stored_width)], stored, out.begin());
        }
        std::fill(out.begin() + std::ptrdiff_t(stored), out.end(), kInvalidColor);
    }

private:
    const ImageBox& box_;
};

// The box's framebuffer as it was last painted; reads never repaint it first.
class ImageBox::WindowSurface final : public Surface {
public:
    explicit WindowSurface(const ImageBox& box) : box_(box) {}
    TColor Pixels(int x, int y) const override {
        const Size size = box_.framebuffer_.size();
        if (x < 0 || y < 0 || x >= size.width || y >= size.height)
            return kInvalidColor;
        return box_.framebuffer_.at(x, y);
    }
    void read_row(int y, std::span<TColor> out) const override {
        std::size_t inside = 0;
        const Size size = box_.framebuffer_.size();
        if (y >= 0 && y < size.height) {
            // Framebuffer::read_row accepts no more pixels than the framebuffer's width, so the
            // span is cut to that before the call.
            inside = std::min(out.size(), std::size_t(size.width));
            box_.framebuffer_.read_row(y, out.first(inside));
        }
        std::fill(out.begin() + std::ptrdiff_t(inside), out.end(), kInvalidColor);
    }

private:
    const ImageBox& box_;
};

ImageBox::ImageBox()
    : picture_surface_(std::make_unique<PictureSurface>(*this)),
      window_surface_(std::make_unique<WindowSurface>(*this)) {}

ImageBox::~ImageBox() = default;

// The choice depends on the picture held now, so a reference fetched earlier may be the wrong
// surface after set_picture. An empty box gets its blank picture first, which also sets
// needs_repaint and runs the callback.
const Surface& ImageBox::Canvas() {
    if (!picture_) {
        picture_ = blank_picture();
        picture_changed();
    }
    if (picture_->is_read_from_own_pixels())
        return *picture_surface_;
    return *window_surface_;
}

void ImageBox::set_picture(Picture picture) {
    picture_ = std::move(picture);
    picture_changed();
}

void ImageBox::picture_changed() {
    // Set before the callback runs, so that a callback asking needs_repaint already sees true.
    needs_repaint_ = true;
    if (picture_changed_)
        picture_changed_();
}

void ImageBox::paint() {
    if (picture_ && !picture_->placement.is_box()) {
        // Where transparency is kept, what the picture does not cover is transparent.
        const Placement& placement = picture_->placement;
        // An empty picture passes no image, which leaves the whole target in the fill colour. Fill
        // 0 has byte 3 zero as well, so uncovered pixels read as alpha 0.
        framebuffer_ = Framebuffer(picture_->empty() ? nullptr : picture_->painted, placement.target,
                                   placement.keeps_alpha ? 0 : placement.background);
    } else {
        // The framebuffer shares the painted image through its pointer, so repainting copies no
        // pixels.
        framebuffer_ = picture_ && !picture_->empty() ? Framebuffer(picture_->painted) : Framebuffer();
    }
    needs_repaint_ = false;
}

}  // namespace velmora
