#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// One decoded raster image held whole: what a reader's pixels add up to, for the program
// icon and for tests. Opening a picture never holds one. Pixels are row-major from the
// top-left corner, each 0xAABBGGRR: the colour layout of TColor with the alpha value in
// byte 3.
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

    // Hands the image to a sink as a reader would: begin, its rows top to bottom, end.
    void send_to(ImageSink& sink) const;
};

// Keeps every image a reader delivers, whole.
class ImageCollector final : public ImageSink {
public:
    explicit ImageCollector(const Limits& limits = {});
    ~ImageCollector() override;
    void begin(const ImageHeader& header) override;
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) override;
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) override;
    // A second thread's rows go straight into the image: each row is written once.
    ImageSink* split() override;
    std::vector<Image>& images() { return images_; }

private:
    class Part;
    std::unique_ptr<Part> part_;
    Limits limits_;
    std::vector<Image> images_;
};

}  // namespace velmora
