#include "core/formats/ico.h"

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {

void check_ico(std::span<const std::uint8_t> file) {
    if (file.size() < 6)
        throw Error("Stream is not an Icon type");
    ByteCursor header(file);
    header.skip(2);  // reserved, ignored
    auto type = header.u16le();
    if (type != 1 && type != 2)
        throw Error("Stream is not an Icon type");
}

std::vector<Image> read_ico(std::span<const std::uint8_t> file, const Limits&) {
    check_ico(file);
    throw Error("Icon pictures cannot be decoded yet");
}

}  // namespace velmora
