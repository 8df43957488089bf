#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/color.h"
#include "core/framebuffer.h"
#include "core/image.h"
#include "core/image_sink.h"
#include "core/painted_image.h"

namespace velmora {

// Where a picture goes in the box, anchored at the top-left corner: its own size when it
// fits, otherwise shrunk to fit with its aspect ratio kept (never enlarged). Products are
// 64-bit and divisions truncate, so a very flat picture can get a side of 0.
Size destination_size(int picture_width, int picture_height, int box_width = Framebuffer::kWidth,
                      int box_height = Framebuffer::kHeight);

// The blend rule, fed alpha values one by one: an image that carries alpha is blended
// when its alpha values include one from 1 to 254, or both 0 and 255. All-0 and all-255
// alpha images are drawn opaque.
class BlendRule {
public:
    void merge(const BlendRule& other) {
        seen_zero_ |= other.seen_zero_;
        seen_full_ |= other.seen_full_;
        seen_partial_ |= other.seen_partial_;
    }
    void see(std::uint32_t alpha) {
        if (alpha == 0)
            seen_zero_ = true;
        else if (alpha == 255)
            seen_full_ = true;
        else
            seen_partial_ = true;
    }
    bool blends() const { return seen_partial_ || (seen_zero_ && seen_full_); }

private:
    bool seen_zero_ = false, seen_full_ = false, seen_partial_ = false;
};

bool blends_with_alpha(const Image& image);

// The area-averaging shrink of a source_width x source_height image to `destination`,
// fed rows (or scattered pixels of rows) in any order: every destination pixel is the
// average of the source pixels it covers, each weighted by how much of it is covered.
// Weights are exact fractions and the average is rounded once at the end, so the order
// of the rows changes nothing. Alpha is ignored.
class AreaShrink {
public:
    AreaShrink(int source_width, int source_height, Size destination);
    void add_row(int y, const std::uint32_t* pixels);
    void add_scattered(int y, int first, int step, const std::uint32_t* pixels);
    // Takes over the rows that another shrink of the same image took.
    void merge(AreaShrink&& other);
    // destination.width x destination.height colours (byte 3 zero), row-major.
    std::vector<TColor> result() const;

private:
    struct FreeSums {
        void operator()(std::uint64_t* sums) const { std::free(sums); }
    };
    // Weighted sums per destination pixel, 3 channels, of the destination rows first to
    // end (exclusive) that any source row was added to. They are made zeroed on demand,
    // so a page that no row is added to stays untouched: each decoder of a large picture
    // adds only its own part of the rows.
    struct Sums {
        std::unique_ptr<std::uint64_t[], FreeSums> values;
        int first = 0, end = 0;
    };

    void add_column_sums(int y);
    const std::uint64_t* sums_of_row(const Sums& sums, int k) const {
        return sums.values.get() + std::size_t(k) * row_sums_.size();
    }

    int source_width_, source_height_;
    Size destination_;
    std::vector<int> first_column_;           // per destination column: first source column
    std::vector<int> column_count_;           // and how many it covers
    std::vector<std::uint32_t> column_weight_;  // their overlaps, one run per destination column
    std::vector<std::uint32_t> row_sums_;     // one row's weighted sums per destination column, 3 channels
    Sums sums_;                               // of the rows added here
    std::vector<Sums> merged_;                // taken over from other shrinks
};

// Resamples an image to width x height by area averaging (see AreaShrink).
std::vector<TColor> shrink_area_average(const Image& image, int width, int height);

// Paints one image as its rows arrive. Icon, cursor and icns pictures draw through the
// image's mask: a masked pixel shows the background. Whether the image is blended is
// known only once its last alpha value has arrived, so an image with alpha is painted
// both ways and finish() keeps the one the blend rule asks for. A blended image is
// stretched without averaging (rows and columns dropped or repeated); every other image
// is copied at its own size or shrunk by area averaging, its alpha ignored.
class ImagePainter {
public:
    ImagePainter(const ImageHeader& header, bool draws_with_mask);
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask);
    void scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask);
    // Takes in the rows that another painter of the same image painted (each row was
    // given to one of them).
    void merge(ImagePainter&& other);
    PaintedImage finish();

private:
    const std::uint32_t* masked(const std::uint32_t* pixels, const std::uint8_t* mask);
    void blend_row(int y, const std::uint32_t* pixels, int first, int step);

    ImageHeader header_;
    bool draws_with_mask_;
    Size destination_;
    bool same_size_;
    BlendRule rule_;
    std::vector<TColor> opaque_;    // at the same size: the copied colours
    std::vector<TColor> blended_;   // images with alpha: the blended stretch
    std::vector<int> source_column_;  // of each destination column in the stretch
    std::vector<std::uint32_t> scratch_;
    std::vector<AreaShrink> shrink_;  // one when shrinking
};

}  // namespace velmora
