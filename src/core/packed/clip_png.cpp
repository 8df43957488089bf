#include "core/packed/clip_png.h"

#include <zlib.h>

#include <string>

#include "core/color.h"
#include "core/colour_levels.h"
#include "core/error.h"

namespace velmora {
namespace {

void put_u32_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                           std::uint8_t(value)});
}

void put_u16_be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
}

void put_chunk(std::vector<std::uint8_t>& png, const char (&type)[5], const std::vector<std::uint8_t>& data) {
    put_u32_be(png, std::uint32_t(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0, nullptr, 0);
    crc = crc32(crc, png.data() + start, uInt(png.size() - start));
    put_u32_be(png, std::uint32_t(crc));
}

// A frame's image data: each row a filter byte (none) and its pixels, deflated.
std::vector<std::uint8_t> image_data(const UnpackedClip& clip, const UnpackedFrame& frame) {
    const std::size_t width = std::size_t(clip.layout.width), height = std::size_t(clip.layout.height);
    const std::size_t channels = clip.layout.alpha ? 4 : 3;
    std::vector<std::uint8_t> rows;
    rows.reserve(height * (1 + width * channels));
    for (std::size_t y = 0; y < height; ++y) {
        rows.push_back(0);
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t red, green, blue;
            ColorToBytes(shown_colour(frame.words[y * width + x], clip.layout.colour_order), red, green, blue);
            rows.insert(rows.end(), {red, green, blue});
            if (clip.layout.alpha)
                rows.push_back(frame.alpha[y * width + x]);
        }
    }
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<std::uint8_t> deflated(size);
    if (compress2(deflated.data(), &size, rows.data(), uLong(rows.size()), 6) != Z_OK)
        throw Error("Unable to encode the PNG");
    deflated.resize(size);
    return deflated;
}

}  // namespace

std::vector<std::uint8_t> clip_png(const UnpackedClip& clip) {
    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    put_u32_be(header, std::uint32_t(clip.layout.width));
    put_u32_be(header, std::uint32_t(clip.layout.height));
    header.insert(header.end(), {8, std::uint8_t(clip.layout.alpha ? 6 : 2), 0, 0, 0});
    put_chunk(png, "IHDR", header);
    const bool animated = clip.frames.size() > 1;
    if (animated) {
        std::vector<std::uint8_t> control;
        put_u32_be(control, std::uint32_t(clip.frames.size()));
        put_u32_be(control, clip.plays);
        put_chunk(png, "acTL", control);
    }
    std::uint32_t sequence = 0;
    for (std::size_t k = 0; k < clip.frames.size(); ++k) {
        const UnpackedFrame& frame = clip.frames[k];
        if (animated) {
            // Each frame whole, replacing the one before.
            std::vector<std::uint8_t> control;
            put_u32_be(control, sequence++);
            put_u32_be(control, std::uint32_t(clip.layout.width));
            put_u32_be(control, std::uint32_t(clip.layout.height));
            put_u32_be(control, 0);
            put_u32_be(control, 0);
            put_u16_be(control, frame.delay_ms);
            put_u16_be(control, 1000);
            control.insert(control.end(), {0, 0});  // dispose: none; blend: source
            put_chunk(png, "fcTL", control);
        }
        std::vector<std::uint8_t> data = image_data(clip, frame);
        if (k == 0) {
            put_chunk(png, "IDAT", data);
        } else {
            std::vector<std::uint8_t> frame_data;
            put_u32_be(frame_data, sequence++);
            frame_data.insert(frame_data.end(), data.begin(), data.end());
            put_chunk(png, "fdAT", frame_data);
        }
    }
    put_chunk(png, "IEND", {});
    return png;
}

}  // namespace velmora
