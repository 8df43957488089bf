/*
 * Run-length packs a payload in two-byte units, so a repeated pixel word counts as a run even when
 * its two bytes differ. Units that do not repeat gather in a pending literal stretch, which is
 * written out before a run and at the end.
 */
#include "core/packed/word_rle.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace velmora {
namespace {

// The limits keep control bytes apart: literals of 1 to 128 units use 0 to 127, runs of 2 to 129
// use 128 to 255.
constexpr std::size_t kLongestLiteral = 128;
constexpr std::size_t kLongestRun = 129;

bool same_unit(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

}  // namespace

std::vector<std::uint8_t> rle_pack(std::span<const std::uint8_t> payload) {
    assert(payload.size() % 2 == 0);
    const std::size_t units = payload.size() / 2;
    const std::uint8_t* unit = payload.data();
    std::vector<std::uint8_t> out;
    out.reserve(payload.size() / 4 + 16);
    std::size_t literal_start = 0, literal_units = 0;
    const auto flush_literal = [&] {
        // A stretch of 300 units leaves as 128, 128 and 44.
        while (literal_units > 0) {
            const std::size_t n = std::min(literal_units, kLongestLiteral);
            out.push_back(std::uint8_t(n - 1));
            out.insert(out.end(), unit + literal_start * 2, unit + (literal_start + n) * 2);
            literal_start += n;
            literal_units -= n;
        }
    };
    std::size_t i = 0;
    while (i < units) {
        std::size_t run = 1;
        while (i + run < units && run < kLongestRun && same_unit(unit + i * 2, unit + (i + run) * 2))
            ++run;
        // A run of two costs three bytes, as does the pair in a literal stretch already
        // open; breaking the stretch for it would cost one more byte later.
        if (run >= 3 || (run == 2 && literal_units == 0)) {
            // Pending units precede the run, so they must go out first.
            flush_literal();
            // Units A A A B become 129 A, then 0 B: six bytes instead of eight.
            out.push_back(std::uint8_t(126 + run));
            out.push_back(unit[i * 2]);
            out.push_back(unit[i * 2 + 1]);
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

}  // namespace velmora
