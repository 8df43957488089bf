#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora {

// Reads what the program's standard input holds next (in binary mode on Windows), up to
// the buffer's size, waiting until some arrives: 0 only at its end. Throws
// Error("Stream read error").
std::size_t read_standard_input(std::span<std::uint8_t> buffer);

}  // namespace velmora
