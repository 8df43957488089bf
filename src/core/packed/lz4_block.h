#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// One LZ4 block (no frame header) of the bytes, at liblz4's highest compression level:
// packing is done once, on a desktop, and unpacking on the device gets no slower for it.
std::vector<std::uint8_t> lz4_pack(std::span<const std::uint8_t> bytes);

}  // namespace velmora
