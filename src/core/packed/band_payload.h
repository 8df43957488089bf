#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora {

// How a frame's bytes fall into the rows a packed file's bands cut: every plane has
// `rows` rows (pixel rows, or pages), whose bytes a pixel (a column, with pages) takes
// `first_bits` in the first plane and `second_bits` in the second (0: none).
struct BandGeometry {
    int width = 0;
    int rows = 0;
    int first_bits = 16;
    int second_bits = 0;
    std::size_t unit = 2;  // payloads and spans are whole units of this many bytes

    // Bytes pixels [x, x + count) of a row take in the plane: from the one holding pixel
    // x to the one holding pixel x + count - 1.
    std::size_t span_bytes(int plane, int x, int count) const;
    std::size_t row_bytes(int plane) const { return span_bytes(plane, 0, width); }
    std::size_t frame_bytes() const { return (row_bytes(0) + row_bytes(1)) * std::size_t(rows); }
    // Pixels a span starts and ends on a byte in: 8 for mono, 2 for rgb444, 1 for bytes.
    int pixels_a_byte_boundary() const;
};

// A key band's payload: rows [row0, row0 + rows) of the first plane, then of the second,
// then zero bytes up to a whole unit.
std::vector<std::uint8_t> key_band_payload(const BandGeometry& geometry, std::span<const std::uint8_t> frame, int row0,
                                           int rows);

// A delta band's payload: for each row of [row0, row0 + rows) that differs from the
// previous frame, one span from its first to its last differing pixel, widened to whole
// bytes (row, first pixel, count, the first plane's bytes, the second plane's, zero bytes
// up to a whole unit). Empty when the band is as it was.
std::vector<std::uint8_t> delta_band_payload(const BandGeometry& geometry, std::span<const std::uint8_t> previous,
                                             std::span<const std::uint8_t> frame, int row0, int rows);

}  // namespace velmora
