#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// 1795200 as "1,795,200", as the messages write byte counts.
inline std::string with_thousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(std::size_t(at), ",");
    return digits;
}

}  // namespace velmora
