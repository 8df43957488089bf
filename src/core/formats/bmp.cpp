#include "core/formats/bmp.h"

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {

void check_bmp(std::span<const std::uint8_t> file) {
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
        throw Error("Wrong image format");
}

Image read_bmp(std::span<const std::uint8_t> file, const Limits&) {
    check_bmp(file);
    throw Error("Bitmap pictures cannot be decoded yet");
}

}  // namespace velmora
