#include "core/picture.h"

#include <cstdlib>
#include <tuple>

namespace velmora {

std::size_t choose_current_image(const std::vector<Image>& images, int wanted_width, int wanted_height,
                                 int screen_bits_per_pixel) {
    std::size_t best = 0;
    auto distance = [&](const Image& image) {
        return std::make_tuple(std::abs(image.width - wanted_width), std::abs(image.height - wanted_height),
                               std::abs(image.bits_per_pixel - screen_bits_per_pixel));
    };
    for (std::size_t i = 1; i < images.size(); ++i) {
        if (distance(images[i]) < distance(images[best]))
            best = i;
    }
    return best;
}

}  // namespace velmora
