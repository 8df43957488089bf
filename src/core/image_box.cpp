#include "core/image_box.h"

#include "core/painting.h"

namespace velmora {

// A bitmap picture's own stored pixels at full size, whatever the preview shows.
class ImageBox::PictureSurface final : public Surface {
public:
    explicit PictureSurface(const ImageBox& box) : box_(box) {}
    TColor Pixels(int x, int y) const override {
        const Image* image = box_.picture_ ? box_.picture_->current_image() : nullptr;
        if (!image || x < 0 || y < 0 || x >= image->width || y >= image->height)
            return kInvalidColor;
        return image->at(x, y) & 0x00FFFFFFu;
    }

private:
    const ImageBox& box_;
};

// The box's framebuffer as it was last painted; reads never repaint it first.
class ImageBox::WindowSurface final : public Surface {
public:
    explicit WindowSurface(const ImageBox& box) : box_(box) {}
    TColor Pixels(int x, int y) const override {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
            return kInvalidColor;
        return box_.framebuffer_.at(x, y);
    }

private:
    const ImageBox& box_;
};

ImageBox::ImageBox()
    : picture_surface_(std::make_unique<PictureSurface>(*this)),
      window_surface_(std::make_unique<WindowSurface>(*this)) {}

ImageBox::~ImageBox() = default;

const Surface& ImageBox::Canvas() {
    if (!picture_) {
        Picture blank;
        blank.kind = Kind::Bitmap;
        blank.images.push_back(Image::blank(kWidth, kHeight));
        picture_ = std::move(blank);
        picture_changed();
    }
    if (picture_->is_bitmap())
        return *picture_surface_;
    return *window_surface_;
}

void ImageBox::set_picture(Picture picture) {
    picture_ = std::move(picture);
    picture_changed();
}

void ImageBox::picture_changed() {
    needs_repaint_ = true;
    if (picture_changed_)
        picture_changed_();
}

void ImageBox::paint() {
    paint_picture(picture_ ? &*picture_ : nullptr, framebuffer_);
    needs_repaint_ = false;
}

}  // namespace velmora
