/*
 * Rejects sizes beyond the limits, and size arithmetic that would wrap, by throwing Error;
 * icon_too_large only builds its error, leaving the pixel sum and the throw to the caller.
 */
#include "core/limits.h"

#include <limits>
#include <string>

#include "core/error.h"

namespace velmora {

void check_picture_size(std::int64_t width, std::int64_t height, const Limits& limits) {
    if (width < 0 || height < 0)
        throw Error("Invalid picture size");
    // Negative sides are already gone, so the unsigned casts keep their values. Zero passes, and
    // by default 65535 x 4096 fits while 65535 x 4097 does not.
    if (width > limits.max_side || height > limits.max_side ||
        std::uint64_t(width) * std::uint64_t(height) > limits.max_pixels) {
        throw Error("Picture too large: " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels (at most " + std::to_string(limits.max_side) + " per side and " +
                    std::to_string(limits.max_pixels) + " in all)");
    }
}

void check_file_size(std::uint64_t bytes, const Limits& limits) {
    if (bytes > limits.max_file_bytes)
        throw Error("Picture file too large: " + std::to_string(bytes) + " bytes (at most " +
                    std::to_string(limits.max_file_bytes) + ")");
}

Error icon_too_large(std::uint64_t budget) {
    return Error("Icon too large: its images hold more than " + std::to_string(budget) + " pixels in all");
}

std::size_t checked_mul(std::size_t a, std::size_t b) {
    // Dividing tests for overflow without causing it; a zero a skips the division.
    if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
        throw Error("Picture data too large");
    return a * b;
}

std::size_t checked_add(std::size_t a, std::size_t b) {
    // The subtraction cannot wrap, whereas a + b could.
    if (b > std::numeric_limits<std::size_t>::max() - a)
        throw Error("Picture data too large");
    return a + b;
}

}  // namespace velmora
