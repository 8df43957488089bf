#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Run-length codes bytes as units of `unit` bytes (1 to 4: a pixel, or a byte below a
// byte): a control byte c below 128 starts a literal stretch of c + 1 units, one of 128 or
// more a unit repeated c - 126 times (2 to 129). The payload is a whole number of units.
std::vector<std::uint8_t> rle_pack(std::span<const std::uint8_t> payload, std::size_t unit);

}  // namespace velmora
