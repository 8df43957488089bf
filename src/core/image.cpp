#include "core/image.h"

#include "core/system/huge_pages.h"

namespace velmora {

Image Image::blank(int width, int height, const Limits& limits) {
    check_picture_size(width, height, limits);
    Image image;
    image.width = width;
    image.height = height;
    const std::size_t count = std::size_t(width) * std::size_t(height);
    image.pixels.reserve(count);
    prefer_huge_pages(image.pixels.data(), count * sizeof(std::uint32_t));
    image.pixels.assign(count, rgba(0, 0, 0));
    return image;
}

}  // namespace velmora
