#include "core/formats/icns.h"

#include "core/error.h"

namespace velmora {

void check_icns(std::span<const std::uint8_t> file) {
    if (file.size() < 4 || file[0] != 'i' || file[1] != 'c' || file[2] != 'n' || file[3] != 's')
        throw Error("Stream is not an ICNS type");
}

std::vector<Image> read_icns(std::span<const std::uint8_t> file, const Limits&) {
    check_icns(file);
    throw Error("ICNS pictures cannot be decoded yet");
}

}  // namespace velmora
