/*
 * Holds decoded images whole and moves them through the ImageSink interface in both directions.
 * Image::send_to plays a stored image into a sink, while ImageCollector builds images from what a
 * reader delivers. begin appends an image and the row calls write into the latest one, so begin
 * has to come first.
 */
#include "core/image.h"

#include <algorithm>

namespace velmora {

Image Image::blank(int width, int height, const Limits& limits) {
    // The limits are checked before the pixels are allocated, so an oversized request fails
    // without taking the memory.
    check_picture_size(width, height, limits);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), rgba(0, 0, 0));
    return image;
}

void Image::send_to(ImageSink& sink) const {
    sink.begin({width, height, has_alpha, bits_per_pixel});
    // The mask is passed on only when it has an entry for every pixel, so an empty one becomes
    // null.
    const bool masked = mask.size() == pixels.size();
    for (int y = 0; y < height; ++y) {
        const std::size_t start = std::size_t(y) * std::size_t(width);
        sink.row(y, &pixels[start], masked ? &mask[start] : nullptr);
    }
    sink.end();
}

class ImageCollector::Part final : public ImageSink {
public:
    explicit Part(ImageCollector& collector) : collector_(collector) {}
    // Does nothing because the collector's own begin has already appended the image; both threads
    // write into that one.
    void begin(const ImageHeader&) override {}
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) override {
        collector_.row(y, pixels, mask);
    }
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) override {
        collector_.scattered(y, first, step, pixels, mask);
    }

private:
    ImageCollector& collector_;
};

ImageCollector::ImageCollector(const Limits& limits) : limits_(limits) {}
ImageCollector::~ImageCollector() = default;

ImageSink* ImageCollector::split() {
    // The collector keeps ownership of the part, and a further call replaces it, which ends the
    // life of the pointer returned before.
    part_ = std::make_unique<Part>(*this);
    return part_.get();
}

void ImageCollector::begin(const ImageHeader& header) {
    // Starting from opaque black gives pixels that are never delivered their required value.
    Image image = Image::blank(header.width, header.height, limits_);
    image.has_alpha = header.has_alpha;
    image.bits_per_pixel = header.bits_per_pixel;
    images_.push_back(std::move(image));
}

void ImageCollector::row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) {
    Image& image = images_.back();
    const std::size_t start = std::size_t(y) * std::size_t(image.width);
    std::copy_n(pixels, image.width, image.pixels.begin() + std::ptrdiff_t(start));
    if (mask) {
        // The mask appears with the first row that has one; resize fills new entries with 0, so
        // rows delivered without a mask stay opaque.
        image.mask.resize(image.pixels.size());
        std::copy_n(mask, image.width, image.mask.begin() + std::ptrdiff_t(start));
    }
}

void ImageCollector::scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) {
    Image& image = images_.back();
    const std::size_t start = std::size_t(y) * std::size_t(image.width);
    if (mask)
        image.mask.resize(image.pixels.size());
    // x indexes source and target alike: first 1, step 4 and width 10 copy columns 1, 5 and 9.
    for (int x = first; x < image.width; x += step) {
        image.pixels[start + std::size_t(x)] = pixels[x];
        if (mask)
            image.mask[start + std::size_t(x)] = mask[x];
    }
}

}  // namespace velmora
