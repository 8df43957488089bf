/*
 * Reads a painted box's canvas and packs it into 16-bit words, a row at a time. The FrameRows
 * constructor settles the frame's size and the key word and, when dithering, computes the levels
 * of the whole picture area in advance. pack then reads each row again, takes every pixel's levels
 * from that store or by truncation, and applies the transparency option; pack_alpha extracts the
 * matching alpha bytes. all and all_alpha run these over every row. picture_area and picture_rect
 * work out which part of the frame the picture covers.
 */
#include "core/frame_words.h"

#include <algorithm>
#include <array>

namespace velmora {

// A size that is not positive gives an empty area before anything is scaled. A 300 x 100 bitmap
// read from its own pixels gives 176 x 100, cut to the box rather than scaled.
Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0)
        return {};
    if (read_from_own_pixels)
        return {std::min(picture_width, ImageBox::kWidth), std::min(picture_height, ImageBox::kHeight)};
    return destination_size(picture_width, picture_height);
}

Rect picture_rect(const Picture& picture) {
    if (picture.placement.is_box()) {
        const Size area = picture_area(picture.is_bitmap(), picture.width(), picture.height());
        return {0, 0, area.width, area.height};
    }
    // With nothing painted the rectangle is empty, so FrameRows has nothing to dither.
    if (picture.empty() || !picture.painted)
        return {};
    return {picture.painted->left, picture.painted->top, picture.painted->size.width, picture.painted->size.height};
}

FrameRows::FrameRows(ImageBox& box, const PackOptions& options, Size area)
    : FrameRows(box, options, Rect{0, 0, area.width, area.height}) {}

// The canvas is fetched once: the surface a box hands out stays the same while nothing
// changes its picture.
FrameRows::FrameRows(ImageBox& box, const PackOptions& options, Rect area)
    : canvas_(box.Canvas()), options_(options), columns_(ImageBox::kWidth) {
    // Here every column comes from the canvas, so width_ equals columns_ and pack adds no white.
    // Otherwise columns_ stays 176 and width_ 240, which leaves 64 columns to fill.
    if (box.picture() && box.picture()->placement.frame_is_target) {
        width_ = columns_ = box.framebuffer().size().width;
        height_ = box.framebuffer().size().height;
    }
    key_word_ = word_of(truncated_levels(options.key), options.colour_order);
    if (options.dither == Dither::None)
        return;
    // Both edges are clamped before the size is taken, so a rectangle that sticks out loses only
    // its outer part: left -10 with width 50 becomes left 0 with width 40. One wholly outside ends
    // up empty.
    const int left = std::clamp(area.left, 0, columns_), top = std::clamp(area.top, 0, height_);
    dithered_ = {left, top, std::clamp(area.left + area.width, 0, columns_) - left,
                 std::clamp(area.top + area.height, 0, height_) - top};
    if (dithered_.empty())
        return;
    // dithered_levels takes the area as one block, so its rows are first gathered without the
    // columns on either side.
    std::vector<TColor> picture(std::size_t(dithered_.width) * std::size_t(dithered_.height));
    std::vector<TColor> row;
    for (int y = 0; y < dithered_.height; ++y) {
        read_row(dithered_.top + y, row);
        std::copy_n(row.begin() + dithered_.left, dithered_.width, picture.begin() + std::ptrdiff_t(y) * dithered_.width);
    }
    levels_ = dithered_levels(picture, dithered_.width, dithered_.height, options.dither);
}

void FrameRows::read_row(int y, std::vector<TColor>& row) const {
    row.resize(std::size_t(columns_));
    canvas_.read_row(y, row);
}

void FrameRows::pack(int y, std::span<std::uint16_t> words) const {
    // The box's rows are read into a buffer on the stack; only a larger target takes one
    // from the heap.
    std::array<TColor, ImageBox::kWidth> small;
    std::vector<TColor> large;
    std::span<TColor> row(small);
    if (columns_ > ImageBox::kWidth) {
        large.resize(std::size_t(columns_));
        row = large;
    }
    row = row.first(std::size_t(columns_));
    canvas_.read_row(y, row);
    // The stored levels start at the area's own corner, so row and column are both taken relative
    // to it: with left 10, the pixel at x = 12 uses entry 2 of its row. Outside the area the
    // pixel's levels are truncated instead.
    const bool dithered_row = y >= dithered_.top && y < dithered_.top + dithered_.height;
    const Levels* levels = dithered_row ? levels_.data() + std::size_t(y - dithered_.top) * std::size_t(dithered_.width) : nullptr;
    for (int x = 0; x < columns_; ++x) {
        const bool dithered = levels && x >= dithered_.left && x < dithered_.left + dithered_.width;
        words[std::size_t(x)] = word_of(dithered ? levels[x - dithered_.left] : truncated_levels(row[std::size_t(x)]),
                                        options_.colour_order);
    }
    if (options_.alpha == AlphaOutput::Key) {
        // A pixel less opaque than the threshold is the key; no other pixel may be.
        for (int x = 0; x < columns_; ++x) {
            // Byte 3 of the canvas pixel decides, not its packed colour: at threshold 128, alpha
            // 127 becomes the key and 128 stays. An opaque pixel that happens to pack to the key
            // is shifted by one green level, for example from 0x0000 to 0x0020, or it would read
            // as transparent.
            std::uint16_t& word = words[std::size_t(x)];
            if (int(row[std::size_t(x)] >> 24) < options_.key_threshold)
                word = key_word_;
            else if (word == key_word_)
                word = next_word(word);
        }
    } else if (options_.alpha == AlphaOutput::A8) {
        // Only fully transparent pixels are zeroed; partly transparent ones keep their colour, as
        // their alpha goes into the separate plane.
        for (int x = 0; x < columns_; ++x)
            if ((row[std::size_t(x)] >> 24) == 0)
                words[std::size_t(x)] = 0;
    }
    // The right 64 columns of every row of the box's frame are white, in either colour
    // order (and where white is the key, the word next to it).
    std::fill(words.begin() + columns_, words.begin() + width_,
              options_.alpha == AlphaOutput::Key && key_word_ == kFillWord ? next_word(kFillWord) : kFillWord);
}

void FrameRows::pack_alpha(int y, std::span<std::uint8_t> alpha) const {
    std::vector<TColor> row;
    read_row(y, row);
    for (int x = 0; x < columns_; ++x)
        alpha[std::size_t(x)] = std::uint8_t(row[std::size_t(x)] >> 24);
    // The columns beyond the canvas are the white fill, so they count as opaque.
    std::fill(alpha.begin() + columns_, alpha.begin() + width_, std::uint8_t(0xFF));
}

FrameWords FrameRows::all() const {
    const std::size_t width = std::size_t(width_);
    FrameWords words(width * std::size_t(height_));
    // Each row gets a slice of exactly width_ words, since pack writes the fill columns as well as
    // those read from the canvas.
    for (int y = 0; y < height_; ++y)
        pack(y, std::span(words).subspan(std::size_t(y) * width, width));
    return words;
}

std::vector<std::uint8_t> FrameRows::all_alpha() const {
    const std::size_t width = std::size_t(width_);
    std::vector<std::uint8_t> alpha(width * std::size_t(height_));
    for (int y = 0; y < height_; ++y)
        pack_alpha(y, std::span(alpha).subspan(std::size_t(y) * width, width));
    return alpha;
}

}  // namespace velmora
