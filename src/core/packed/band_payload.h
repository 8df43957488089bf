#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// A frame as the packed file's bands see it: width x height pixels, each two bytes of
// word in the file's byte order, and with alpha one byte more.
struct FrameBytes {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> words;  // 2 x width x height
    std::span<const std::uint8_t> alpha;  // width x height, or empty without alpha
};

// A key band's payload: rows [y0, y0 + rows) as words, then their alpha bytes and a zero
// byte when their count is odd.
std::vector<std::uint8_t> key_band_payload(const FrameBytes& frame, int y0, int rows);

// A delta band's payload: for each row of [y0, y0 + rows) that differs from the previous
// frame, one span from its first to its last differing pixel (row, column, count, the
// words, then with alpha the alpha bytes and a zero byte when the count is odd). Empty
// when the band is as it was.
std::vector<std::uint8_t> delta_band_payload(const FrameBytes& previous, const FrameBytes& frame, int y0, int rows);

}  // namespace velmora
