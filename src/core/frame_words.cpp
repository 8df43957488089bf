#include "core/frame_words.h"

#include <algorithm>
#include <array>

namespace velmora {

Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0)
        return {};
    if (read_from_own_pixels)
        return {std::min(picture_width, ImageBox::kWidth), std::min(picture_height, ImageBox::kHeight)};
    return destination_size(picture_width, picture_height);
}

// The canvas is fetched once: the surface a box hands out stays the same while nothing
// changes its picture.
FrameRows::FrameRows(ImageBox& box, const PackOptions& options, Size area)
    : canvas_(box.Canvas()), colour_order_(options.colour_order) {
    if (options.dither == Dither::None)
        return;
    dithered_ = {std::clamp(area.width, 0, ImageBox::kWidth), std::clamp(area.height, 0, ImageBox::kHeight)};
    std::vector<TColor> picture(std::size_t(dithered_.width) * std::size_t(dithered_.height));
    std::array<TColor, ImageBox::kWidth> row;
    for (int y = 0; y < dithered_.height; ++y) {
        canvas_.read_row(y, row);
        std::copy_n(row.begin(), dithered_.width, picture.begin() + std::ptrdiff_t(y) * dithered_.width);
    }
    levels_ = dithered_levels(picture, dithered_.width, dithered_.height, options.dither);
}

void FrameRows::pack(int y, std::span<std::uint16_t, kFrameWidth> words) const {
    std::array<TColor, ImageBox::kWidth> row;
    canvas_.read_row(y, row);
    int x = 0;
    if (y < dithered_.height) {
        const Levels* levels = levels_.data() + std::size_t(y) * std::size_t(dithered_.width);
        for (; x < dithered_.width; ++x)
            words[std::size_t(x)] = word_of(levels[x], colour_order_);
    }
    for (; x < ImageBox::kWidth; ++x)
        words[std::size_t(x)] = word_of(truncated_levels(row[std::size_t(x)]), colour_order_);
    // The right 64 columns of every row are white, in either colour order.
    std::fill(words.begin() + ImageBox::kWidth, words.end(), kFillWord);
}

FrameWords FrameRows::all() const {
    FrameWords words(std::size_t(kFrameWidth) * kFrameHeight);
    for (int y = 0; y < kFrameHeight; ++y)
        pack(y, std::span(words).subspan(std::size_t(y) * kFrameWidth).first<kFrameWidth>());
    return words;
}

}  // namespace velmora
