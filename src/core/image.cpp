#include "core/image.h"

namespace velmora {

Image Image::blank(int width, int height, const Limits& limits) {
    check_picture_size(width, height, limits);
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.assign(std::size_t(width) * std::size_t(height), rgba(0, 0, 0));
    return image;
}

}  // namespace velmora
