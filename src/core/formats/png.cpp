#include "core/formats/png.h"

#include <zlib.h>

#include <array>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The signature, then the first chunk read whole with a correct CRC and taken as the
// header chunk. Any failure in here means the bytes are not a PNG picture.
bool looks_like_png(std::span<const std::uint8_t> file) {
    try {
        ByteCursor cursor(file);
        if (!cursor.starts_with(kSignature))
            return false;
        cursor.skip(kSignature.size());
        auto length = cursor.u32be();
        auto type_and_data = cursor.bytes(std::size_t(4) + length);
        auto stored_crc = cursor.u32be();
        auto crc = crc32(0L, type_and_data.data(), uInt(type_and_data.size()));
        if (crc != stored_crc)
            return false;
        ByteCursor header(type_and_data.subspan(4));
        auto width = header.u32be();
        auto height = header.u32be();
        header.skip(2);  // bit depth, colour type: the decoder judges them
        auto compression = header.u8();
        auto filter = header.u8();
        auto interlace = header.u8();
        return width != 0 && height != 0 && compression == 0 && filter == 0 && interlace <= 1;
    } catch (const Error&) {
        return false;
    }
}

}  // namespace

void check_png(std::span<const std::uint8_t> file) {
    if (!looks_like_png(file))
        throw Error("Wrong image format");
}

Image read_png(std::span<const std::uint8_t> file, const Limits&) {
    check_png(file);
    throw Error("PNG pictures cannot be decoded yet");
}

}  // namespace velmora
