#include "core/formats/xpm.h"

#include <algorithm>
#include <string_view>

#include "core/error.h"

namespace velmora {

void check_xpm(std::span<const std::uint8_t> file) {
    constexpr std::string_view kMagic = "/* XPM */";
    if (file.size() < kMagic.size() || !std::equal(kMagic.begin(), kMagic.end(), file.begin()))
        throw Error("Wrong image format");
}

Image read_xpm(std::span<const std::uint8_t> file, const Limits&) {
    check_xpm(file);
    throw Error("Pixmap pictures cannot be decoded yet");
}

}  // namespace velmora
