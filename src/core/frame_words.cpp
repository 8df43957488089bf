#include "core/frame_words.h"

#include <algorithm>
#include <array>

#include "core/frame_export.h"

namespace velmora {

Size picture_area(bool read_from_own_pixels, int picture_width, int picture_height) {
    if (picture_width <= 0 || picture_height <= 0)
        return {};
    if (read_from_own_pixels)
        return {std::min(picture_width, ImageBox::kWidth), std::min(picture_height, ImageBox::kHeight)};
    return destination_size(picture_width, picture_height);
}

FrameWords frame_words(ImageBox& box, const PackOptions& options, Size area) {
    const bool dithered = options.dither != Dither::None;
    const int area_width = dithered ? std::clamp(area.width, 0, ImageBox::kWidth) : 0;
    const int area_height = dithered ? std::clamp(area.height, 0, ImageBox::kHeight) : 0;
    // The right 64 columns of every row are white, in either colour order.
    FrameWords words(std::size_t(kFrameWidth) * kFrameHeight, kFillWord);
    auto word_at = [&](int x, int y) -> std::uint16_t& { return words[std::size_t(y) * kFrameWidth + std::size_t(x)]; };

    std::vector<TColor> picture;
    picture.reserve(std::size_t(area_width) * std::size_t(area_height));
    // Fetched once: the surface a box hands out stays the same while nothing changes its picture.
    const Surface& canvas = box.Canvas();
    std::array<TColor, ImageBox::kWidth> row;
    for (int y = 0; y < ImageBox::kHeight; ++y) {
        canvas.read_row(y, row);
        const int dithered_columns = y < area_height ? area_width : 0;
        picture.insert(picture.end(), row.begin(), row.begin() + dithered_columns);
        for (int x = dithered_columns; x < ImageBox::kWidth; ++x)
            word_at(x, y) = word_of(truncated_levels(row[std::size_t(x)]), options.colour_order);
    }
    if (!dithered)
        return words;
    const auto levels = dithered_levels(picture, area_width, area_height, options.dither);
    for (int y = 0; y < area_height; ++y)
        for (int x = 0; x < area_width; ++x)
            word_at(x, y) = word_of(levels[std::size_t(y) * std::size_t(area_width) + std::size_t(x)],
                                    options.colour_order);
    return words;
}

}  // namespace velmora
