#include "core/formats/pnm.h"

#include <string>

#include "core/error.h"

namespace velmora {

void check_pnm(std::span<const std::uint8_t> file) {
    if (file.empty() || file[0] != 'P')
        throw Error("Not a valid PNM image.");
    if (file.size() < 2)
        throw Error("Stream read error");
    if (file[1] < '1' || file[1] > '6')
        throw Error("Unknown PNM subtype : " + std::string(1, char(file[1])));
    // TODO(pnm reader): the header values check, "Invalid PNM header data".
}

Image read_pnm(std::span<const std::uint8_t> file, const Limits&) {
    check_pnm(file);
    throw Error("Portable anymap pictures cannot be decoded yet");
}

}  // namespace velmora
