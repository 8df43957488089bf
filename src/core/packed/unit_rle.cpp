#include "core/packed/unit_rle.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora {
namespace {

constexpr std::size_t kLongestLiteral = 128;
constexpr std::size_t kLongestRun = 129;

// For each size of unit its own loop, so that a unit compares as one word.
template <std::size_t unit>
std::vector<std::uint8_t> rle_pack_units(std::span<const std::uint8_t> payload) {
    const std::size_t units = payload.size() / unit;
    const std::uint8_t* bytes = payload.data();
    const auto same_unit = [&](std::size_t a, std::size_t b) {
        return std::memcmp(bytes + a * unit, bytes + b * unit, unit) == 0;
    };
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() / 4 + 16);
    std::size_t literal_start = 0, literal_units = 0;
    const auto flush_literal = [&] {
        while (literal_units > 0) {
            const std::size_t n = std::min(literal_units, kLongestLiteral);
            out.push_back(std::uint8_t(n - 1));
            out.insert(out.end(), bytes + literal_start * unit, bytes + (literal_start + n) * unit);
            literal_start += n;
            literal_units -= n;
        }
    };
    std::size_t i = 0;
    while (i < units) {
        std::size_t run = 1;
        while (i + run < units && run < kLongestRun && same_unit(i, i + run))
            ++run;
        // A run of two costs a control byte and a unit; in a literal stretch already open
        // the pair costs two units, and breaking the stretch for it one more control byte
        // later: worth it only for units of 3 or 4 bytes.
        if (run >= 3 || (run == 2 && (literal_units == 0 || unit > 2))) {
            flush_literal();
            out.push_back(std::uint8_t(126 + run));
            out.insert(out.end(), bytes + i * unit, bytes + (i + 1) * unit);
            i += run;
            literal_start = i;
        } else {
            if (literal_units == 0)
                literal_start = i;
            literal_units += run;
            i += run;
        }
    }
    flush_literal();
    return out;
}

}  // namespace

std::vector<std::uint8_t> rle_pack(std::span<const std::uint8_t> payload, std::size_t unit) {
    assert(unit >= 1 && unit <= 4 && payload.size() % unit == 0);
    switch (unit) {
    case 1: return rle_pack_units<1>(payload);
    case 2: return rle_pack_units<2>(payload);
    case 3: return rle_pack_units<3>(payload);
    default: return rle_pack_units<4>(payload);
    }
}

}  // namespace velmora
