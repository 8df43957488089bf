#pragma once

#include <algorithm>
#include <cstdint>

// The weights of an area-averaging shrink along one axis, from `src` pixels to `dst`,
// shared by the opaque shrink and the one that keeps alpha.
namespace velmora {

// A source pixel is `dst` units long and a destination pixel `src` units, so every
// overlap is a whole number. Source index i covers destination indices first .. last.
struct Span {
    std::int64_t first, last;
};

inline Span destinations_of(std::int64_t i, std::int64_t src, std::int64_t dst) {
    return {i * dst / src, ((i + 1) * dst - 1) / src};
}

// How many units source index i and destination index k share: at most the smaller of
// src and dst, so 32 bits hold it.
inline std::uint32_t overlap(std::int64_t i, std::int64_t k, std::int64_t src, std::int64_t dst) {
    return std::uint32_t(std::min((i + 1) * dst, (k + 1) * src) - std::max(i * dst, k * src));
}

}  // namespace velmora
