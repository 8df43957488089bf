#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// Run-length codes bytes as two-byte units: a control byte c below 128 starts a literal
// stretch of c + 1 units, one of 128 or more a unit repeated c - 126 times (2 to 129).
// The payload's size must be even.
std::vector<std::uint8_t> rle_pack(std::span<const std::uint8_t> payload);

}  // namespace velmora
