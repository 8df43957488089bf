#include "gui/icon_images.h"

#include <exception>

#include "core/formats/ico.h"

namespace velmora {

std::vector<Image> icon_images(std::span<const unsigned char> ico_file) {
    std::vector<Image> images;
    try {
        for (Image& image : read_ico(std::span<const std::uint8_t>(ico_file.data(), ico_file.size()), Limits{}))
            if (!image.empty())
                images.push_back(std::move(image));
    } catch (const std::exception&) {
        return {};
    }
    return images;
}

}  // namespace velmora
