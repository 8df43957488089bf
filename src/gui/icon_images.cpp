/*
 * Decodes an ICO file into the list of its non-empty images, moving each out of the decoded
 * result; a standard exception on the way gives an empty list.
 */
#include "gui/icon_images.h"

#include <exception>

#include "core/registry.h"

namespace velmora {

std::vector<Image> icon_images(std::span<const unsigned char> ico_file) {
    std::vector<Image> images;
    try {
        const std::span<const std::uint8_t> bytes(ico_file.data(), ico_file.size());
        for (Image& image : read_images(*find_kind("ico"), bytes))
            if (!image.empty())
                images.push_back(std::move(image));
    } catch (const std::exception&) {
        return {};
    }
    return images;
}

}  // namespace velmora
