#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace velmora::testing {

// The fields of a small hand-made BMP file. Pixel bytes are written as given (rows
// already padded, or an RLE stream).
struct BmpFields {
    std::uint32_t header_size = 40;  // 12, 16, 40, 52, 56, 64, 108 or 124 (other values written as 40 bytes)
    std::int32_t width = 1;
    std::int32_t height = 1;
    int bits_per_pixel = 24;
    std::uint32_t compression = 0;
    std::vector<std::uint32_t> palette;  // 0xAABBGGRR; the colours-used field gets its size
    std::int64_t colors_used = -1;       // overrides the field when >= 0
    std::array<std::uint32_t, 4> masks{};  // written after a 40-byte header for compression 3 and 6
    std::uint32_t data_offset = 0;         // 0: right after the palette
    std::vector<std::uint8_t> pixels;
};

inline void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline std::vector<std::uint8_t> make_bmp(const BmpFields& s) {
    std::vector<std::uint8_t> h;  // the DIB header
    put32(h, s.header_size);
    if (s.header_size == 12) {
        put16(h, std::uint32_t(s.width));
        put16(h, std::uint32_t(s.height));
        put16(h, 1);
        put16(h, std::uint32_t(s.bits_per_pixel));
    } else {
        put32(h, std::uint32_t(s.width));
        put32(h, std::uint32_t(s.height));
        put16(h, 1);
        put16(h, std::uint32_t(s.bits_per_pixel));
        if (s.header_size != 16) {
            put32(h, s.compression);
            put32(h, std::uint32_t(s.pixels.size()));
            put32(h, 2835);
            put32(h, 2835);
            put32(h, std::uint32_t(s.colors_used >= 0 ? s.colors_used : std::int64_t(s.palette.size())));
            put32(h, 0);
            if (s.header_size >= 52 && s.header_size != 64) {
                for (int i = 0; i < (s.header_size >= 56 ? 4 : 3); ++i)
                    put32(h, s.masks[std::size_t(i)]);
            }
            while (h.size() < s.header_size && s.header_size <= 124)
                h.push_back(0);
        }
    }
    if ((s.compression == 3 || s.compression == 6) && s.header_size == 40) {
        for (int i = 0; i < (s.compression == 6 ? 4 : 3); ++i)
            put32(h, s.masks[std::size_t(i)]);
    }
    if (s.header_size == 66)  // an invalid size: the bytes stand as written
        h.resize(66, 0);
    for (std::uint32_t c : s.palette) {
        h.push_back(std::uint8_t(c >> 16));
        h.push_back(std::uint8_t(c >> 8));
        h.push_back(std::uint8_t(c));
        if (s.header_size != 12)
            h.push_back(0);
    }
    std::vector<std::uint8_t> file = {'B', 'M'};
    put32(file, std::uint32_t(14 + h.size() + s.pixels.size()));
    put32(file, 0);
    put32(file, s.data_offset ? s.data_offset : std::uint32_t(14 + h.size()));
    file.insert(file.end(), h.begin(), h.end());
    file.insert(file.end(), s.pixels.begin(), s.pixels.end());
    return file;
}

// The DIB of an icon image: a 40-byte header with the doubled height, the palette, the
// colour rows and then the AND mask rows.
inline std::vector<std::uint8_t> make_icon_dib(int width, int height, int bpp, const std::vector<std::uint32_t>& palette,
                                               const std::vector<std::uint8_t>& colour_rows,
                                               const std::vector<std::uint8_t>& and_rows,
                                               std::uint32_t compression = 0) {
    BmpFields bmp;
    bmp.width = width;
    bmp.height = height * 2;
    bmp.bits_per_pixel = bpp;
    bmp.compression = compression;
    bmp.palette = palette;
    bmp.pixels = colour_rows;
    bmp.pixels.insert(bmp.pixels.end(), and_rows.begin(), and_rows.end());
    auto file = make_bmp(bmp);
    return {file.begin() + 14, file.end()};
}

// One directory entry of an icon file and its data.
struct IcoEntry {
    std::vector<std::uint8_t> data;
    std::uint8_t width = 0, height = 0;
    std::uint16_t bit_count = 0;
    std::int64_t size = -1;    // overrides the size field when >= 0
    std::int64_t offset = -1;  // overrides the offset field when >= 0
};

inline std::vector<std::uint8_t> make_ico(const std::vector<IcoEntry>& entries, std::uint16_t type = 1) {
    std::vector<std::uint8_t> file;
    put16(file, 0);
    put16(file, type);
    put16(file, std::uint32_t(entries.size()));
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const IcoEntry& e : entries) {
        file.push_back(e.width);
        file.push_back(e.height);
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, e.bit_count);
        put32(file, e.size >= 0 ? std::uint32_t(e.size) : std::uint32_t(e.data.size()));
        put32(file, e.offset >= 0 ? std::uint32_t(e.offset) : offset);
        offset += std::uint32_t(e.data.size());
    }
    for (const IcoEntry& e : entries)
        file.insert(file.end(), e.data.begin(), e.data.end());
    return file;
}

}  // namespace velmora::testing
