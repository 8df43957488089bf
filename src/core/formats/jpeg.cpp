#include "core/formats/jpeg.h"

#include "core/error.h"

namespace velmora {

void check_jpeg(std::span<const std::uint8_t>) {}

Image read_jpeg(std::span<const std::uint8_t>, const Limits&) {
    throw Error("JPEG pictures cannot be decoded yet");
}

}  // namespace velmora
