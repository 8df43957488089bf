#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

// Bounds on what a picture file may ask of us, checked before any large allocation.
struct Limits {
    std::int64_t max_side = 65535;              // width or height
    std::uint64_t max_pixels = 1ull << 28;      // width x height of one image
    std::uint64_t max_file_bytes = 1ull << 30;  // size of a picture file
    // All images of an icon or cursor file with more than one entry together, so that
    // thousands of entries pointing at the same data cannot take seconds and gigabytes:
    // room for 256 images of 256 x 256, or one of 4096 x 4096.
    std::uint64_t max_icon_pixels = 1ull << 24;
};

// Throws Error when width x height is negative or exceeds the limits.
void check_picture_size(std::int64_t width, std::int64_t height, const Limits& limits);

// Throws Error when a picture file of `bytes` bytes exceeds the limits.
void check_file_size(std::uint64_t bytes, const Limits& limits);

// The error for an icon, cursor or icns file whose images together exceed their budget.
class Error;
Error icon_too_large(std::uint64_t budget);

// a x b, throwing Error("Picture data too large") when the product does not fit.
std::size_t checked_mul(std::size_t a, std::size_t b);
std::size_t checked_add(std::size_t a, std::size_t b);

}  // namespace velmora
