/*
 * Cuts a band of rows out of a frame as bytes ready for compression, either whole or as the spans
 * changed since the previous frame. Both forms put words before alpha and pad an odd alpha count,
 * so a payload's length is even, as rle_pack asserts.
 */
#include "core/packed/band_payload.h"

#include <cstddef>

namespace velmora {
namespace {

void put_u16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// The previous frame's alpha decides whether alpha is compared, so both frames must have it or
// neither.
bool pixel_differs(const FrameBytes& a, const FrameBytes& b, std::size_t at) {
    return a.words[at * 2] != b.words[at * 2] || a.words[at * 2 + 1] != b.words[at * 2 + 1] ||
           (!a.alpha.empty() && a.alpha[at] != b.alpha[at]);
}

}  // namespace

std::vector<std::uint8_t> key_band_payload(const FrameBytes& frame, int y0, int rows) {
    const std::size_t first = std::size_t(y0) * std::size_t(frame.width);
    const std::size_t pixels = std::size_t(rows) * std::size_t(frame.width);
    // With width 5, y0 2 and 3 rows, first is 10 and pixels 15: word bytes 20 to 49, then 15 alpha
    // bytes and one zero, 46 in all.
    std::vector<std::uint8_t> out(frame.words.begin() + std::ptrdiff_t(first * 2),
                                  frame.words.begin() + std::ptrdiff_t((first + pixels) * 2));
    if (!frame.alpha.empty()) {
        out.insert(out.end(), frame.alpha.begin() + std::ptrdiff_t(first),
                   frame.alpha.begin() + std::ptrdiff_t(first + pixels));
        if (pixels % 2)
            out.push_back(0);
    }
    return out;
}

std::vector<std::uint8_t> delta_band_payload(const FrameBytes& previous, const FrameBytes& frame, int y0, int rows) {
    std::vector<std::uint8_t> out;
    const std::size_t width = std::size_t(frame.width);
    for (int y = y0; y < y0 + rows; ++y) {
        const std::size_t row = std::size_t(y) * width;
        std::size_t first = 0;
        while (first < width && !pixel_differs(previous, frame, row + first))
            ++first;
        if (first == width)
            continue;
        std::size_t end = width;
        // Needs no lower bound: the pixel at first differs, so the scan stops at first + 1 at the
        // latest.
        while (!pixel_differs(previous, frame, row + end - 1))
            --end;
        // Changes at columns 2 and 5 give count 4, so the unchanged pixels between them are stored
        // too.
        const std::size_t count = end - first;
        put_u16(out, y);
        put_u16(out, int(first));
        put_u16(out, int(count));
        const auto words = frame.words.subspan((row + first) * 2, count * 2);
        out.insert(out.end(), words.begin(), words.end());
        if (!frame.alpha.empty()) {
            const auto alpha = frame.alpha.subspan(row + first, count);
            out.insert(out.end(), alpha.begin(), alpha.end());
            if (count % 2)
                out.push_back(0);
        }
    }
    return out;
}

}  // namespace velmora
