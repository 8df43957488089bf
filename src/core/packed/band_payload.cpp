/*
 * Turns the rows of a frame into the bytes one band of a packed file carries, before any
 * compression. Offsets and lengths come from the bits a pixel takes in each plane, so pixels
 * smaller than a byte and a second plane go through the same arithmetic. A key payload copies its
 * rows plane by plane; a delta payload compares each row with the previous frame and keeps one
 * span of it. Both expect frames of the geometry's full size and do not check that themselves.
 */
#include "core/packed/band_payload.h"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace velmora {
namespace {

// Low byte first: 300 becomes 0x2C, 0x01. Bits above the sixteenth are dropped, so callers must
// keep values within 65535.
void put_u16(std::vector<std::uint8_t>& out, int value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

void pad_to_units(std::vector<std::uint8_t>& out, std::size_t start, std::size_t unit) {
    while ((out.size() - start) % unit)
        out.push_back(0);
}

}  // namespace

std::size_t BandGeometry::span_bytes(int plane, int x, int count) const {
    const std::size_t bits = std::size_t(plane == 0 ? first_bits : second_bits);
    // The end is rounded up and the start down, so shared bytes count whole. At 12 bits, pixel 2
    // alone takes bytes 3 and 4: 43 / 8 - 24 / 8 = 2. At 0 bits the result is 0, which makes an
    // absent plane take no bytes.
    return (std::size_t(x + count) * bits + 7) / 8 - std::size_t(x) * bits / 8;
}

// Delta spans are rounded to this many pixels. With a step of 8 and a width of 20, a change in
// pixel 17 alone gives x = 16 and count = min(20, 24) - 16 = 4.
int BandGeometry::pixels_a_byte_boundary() const { return 8 / std::gcd(first_bits, 8); }

std::vector<std::uint8_t> key_band_payload(const BandGeometry& geometry, std::span<const std::uint8_t> frame, int row0,
                                           int rows) {
    std::vector<std::uint8_t> out;
    std::size_t plane_start = 0;
    for (int plane = 0; plane < 2; ++plane) {
        const std::size_t row_bytes = geometry.row_bytes(plane);
        const auto band = frame.subspan(plane_start + std::size_t(row0) * row_bytes, std::size_t(rows) * row_bytes);
        out.insert(out.end(), band.begin(), band.end());
        plane_start += row_bytes * std::size_t(geometry.rows);
    }
    pad_to_units(out, 0, geometry.unit);
    return out;
}

std::vector<std::uint8_t> delta_band_payload(const BandGeometry& geometry, std::span<const std::uint8_t> previous,
                                             std::span<const std::uint8_t> frame, int row0, int rows) {
    const int planes = geometry.second_bits ? 2 : 1;
    const std::size_t second_start = geometry.row_bytes(0) * std::size_t(geometry.rows);
    const int step = geometry.pixels_a_byte_boundary();
    std::vector<std::uint8_t> out;
    for (int y = row0; y < row0 + rows; ++y) {
        // The bytes of pixels [x, x + count) of row y, in one plane of a frame.
        const auto bytes = [&](std::span<const std::uint8_t> of, int plane, int x, int count) {
            const std::size_t row_start = (plane == 0 ? 0 : second_start) + std::size_t(y) * geometry.row_bytes(plane);
            const std::size_t bits = std::size_t(plane == 0 ? geometry.first_bits : geometry.second_bits);
            return of.subspan(row_start + std::size_t(x) * bits / 8, geometry.span_bytes(plane, x, count));
        };
        // The first and the last pixel a differing byte holds, over the planes.
        int first = geometry.width, last = -1;
        for (int plane = 0; plane < planes; ++plane) {
            const auto was = bytes(previous, plane, 0, geometry.width), is = bytes(frame, plane, 0, geometry.width);
            const auto left = std::mismatch(was.begin(), was.end(), is.begin()).first;
            if (left == was.end())
                continue;
            // A mismatch exists by now, so the search from the end finds one too, at the same byte
            // or further right.
            const auto right = std::mismatch(was.rbegin(), was.rend(), is.rbegin()).first;
            const int bits = plane == 0 ? geometry.first_bits : geometry.second_bits;
            const std::size_t left_byte = std::size_t(left - was.begin());
            const std::size_t right_byte = std::size_t(was.rend() - right) - 1;
            first = std::min(first, int(left_byte * 8 / std::size_t(bits)));
            // The last byte of a row can have bits past the last pixel: in a mono row 10 wide,
            // byte 1 gives pixel 15, held to 9.
            last = std::max(last, std::min(geometry.width - 1, int((right_byte * 8 + 7) / std::size_t(bits))));
        }
        if (last < 0)
            continue;
        // Widened to whole bytes: from a group of pixels that starts a byte to the end of one.
        const int x = first / step * step, count = std::min(geometry.width, (last / step + 1) * step) - x;
        const std::size_t start = out.size();
        put_u16(out, y);
        put_u16(out, x);
        put_u16(out, count);
        for (int plane = 0; plane < planes; ++plane) {
            const auto span = bytes(frame, plane, x, count);
            out.insert(out.end(), span.begin(), span.end());
        }
        // The three numbers take 6 bytes, so with a unit of 4 a one-pixel span of 10 bytes grows
        // to 12 and the next one starts on a whole unit.
        pad_to_units(out, start, geometry.unit);
    }
    return out;
}

}  // namespace velmora
