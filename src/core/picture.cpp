/*
 * Builds one Picture from the images a reader streams in, keeping the painted result of the chosen
 * one. For each image the reader calls begin(), then row() or scattered(), then end(); begin()
 * decides whether the image gets a painter, and without one its rows are dropped. split() and
 * join() let a second thread paint rows of the same image and must fall between its begin() and
 * end(). finish() closes an image still open and hands the Picture over.
 */
#include "core/picture.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

namespace velmora {
namespace {

// Tuples compare from left to right, so height counts only between equal width distances, and
// depth only when both are equal. With 32 wanted, 24 x 24 gives (8, 8, ...) and beats 48 x 48 with
// (16, 16, ...).
auto distance(const ImageHeader& image, int wanted) {
    return std::make_tuple(std::abs(image.width - wanted), std::abs(image.height - wanted),
                           std::abs(image.bits_per_pixel - kScreenBitsPerPixel));
}

}  // namespace

// Paints a second thread's rows into a painter of its own; the bitmap kind's stored
// corner is shared, each row written by one thread.
class PictureBuilder::Part final : public ImageSink {
public:
    Part(PictureBuilder& builder, const ImageHeader& header)
        : builder_(builder), painter(header, builder.picture_.draws_with_mask(), builder.placement_) {}
    void begin(const ImageHeader&) override {}
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) override {
        painter.row(y, pixels, mask);
        builder_.keep_stored(y, 0, 1, pixels);
    }
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) override {
        painter.scattered(y, first, step, pixels, mask);
        builder_.keep_stored(y, first, step, pixels);
    }

private:
    PictureBuilder& builder_;

public:
    ImagePainter painter;
};

// Defined here, where Part is a complete type, because the unique_ptr to it must be able to delete
// it.
PictureBuilder::~PictureBuilder() = default;

ImageSink* PictureBuilder::split() {
    if (!painter_)
        return nullptr;
    part_ = std::make_unique<Part>(*this, candidate_);
    return part_.get();
}

void PictureBuilder::join() {
    if (part_ && painter_)
        painter_->merge(std::move(part_->painter));
    part_.reset();
}

PictureBuilder::PictureBuilder(Kind kind, const Placement& placement)
    : placement_(placement), wanted_size_(kind == Kind::CursorImage ? kStandardCursorSize : kStandardIconSize) {
    picture_.kind = kind;
    picture_.placement = placement;
}

void PictureBuilder::begin(const ImageHeader& header) {
    const std::size_t index = picture_.image_count++;
    painter_.reset();
    // The strict < keeps the earlier of two equally near images. Kinds without an image list paint
    // their first image alone, though later ones are still counted.
    if (index == 0 || (picture_.holds_image_list() && distance(header, wanted_size_) < distance(candidate_, wanted_size_))) {
        candidate_ = header;
        painter_.emplace(header, picture_.draws_with_mask(), placement_);
        if (index > 0)
            picture_.current = index;
        if (picture_.is_read_from_own_pixels()) {
            picture_.stored_width = std::min(header.width, Framebuffer::kWidth);
            picture_.stored_height = std::min(header.height, Framebuffer::kHeight);
            // Sized before any row arrives, so two threads can write their rows without the vector
            // reallocating under them.
            picture_.stored.assign(std::size_t(picture_.stored_width) * std::size_t(picture_.stored_height), 0);
        }
    }
}

void PictureBuilder::keep_stored(int y, int first, int step, const std::uint32_t* pixels) {
    if (!picture_.is_read_from_own_pixels() || y >= picture_.stored_height)
        return;
    TColor* out = &picture_.stored[std::size_t(y) * std::size_t(picture_.stored_width)];
    // Pixels are indexed by image column, not packed: at a stored width of 176, first 4 and step 8
    // fill columns 4, 12 and so on up to 172.
    for (int x = first; x < picture_.stored_width; x += step)
        out[x] = pixels[x] & 0x00FFFFFFu;
}

void PictureBuilder::row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (!painter_)
        return;
    painter_->row(y, pixels, mask);
    keep_stored(y, 0, 1, pixels);
}

void PictureBuilder::scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (!painter_)
        return;
    painter_->scattered(y, first, step, pixels, mask);
    keep_stored(y, first, step, pixels);
}

void PictureBuilder::end() {
    // An image passed over in begin() has no painter, so the earlier choice stays in picture_.
    // This also makes the extra end() from finish() harmless.
    if (!painter_)
        return;
    picture_.shown = candidate_;
    picture_.painted = std::make_shared<const PaintedImage>(painter_->finish());
    painter_.reset();
}

Picture PictureBuilder::finish() {
    end();
    return std::move(picture_);
}

Picture picture_from_images(Kind kind, const std::vector<Image>& images) {
    PictureBuilder builder(kind);
    for (const Image& image : images)
        image.send_to(builder);
    return builder.finish();
}

Picture blank_picture() {
    Image black = Image::blank(Framebuffer::kWidth, Framebuffer::kHeight);
    return picture_from_images(Kind::Bitmap, {black});
}

}  // namespace velmora
