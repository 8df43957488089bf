#pragma once

#include <cstdint>

namespace velmora {

// What a reader states about an image before its first pixel.
struct ImageHeader {
    int width = 0;
    int height = 0;
    // True when the pixels carry the file's transparency in byte 3; otherwise byte 3 is
    // unused.
    bool has_alpha = false;
    // The colour depth the file stores the image with; chooses an icon's current image.
    int bits_per_pixel = 24;
    // The orientation tag of the file's Exif data (1 to 8), 0 where it has none.
    int exif_orientation = 0;
};

// Where a reader hands over what it decodes: for each image, begin() with its size and
// kind, then its pixels as whole rows or as scattered pixels of a row, in any row order,
// then end(). Pixels are 0xAABBGGRR (the colour layout of TColor, alpha in byte 3). A
// pixel that is never delivered is opaque black. A reader that declares alpha delivers
// every pixel. Multi-image readers repeat the sequence for each image, in file order.
class ImageSink {
public:
    virtual ~ImageSink() = default;
    // Called after the reader has checked the size against its limits.
    virtual void begin(const ImageHeader& header) = 0;
    // Row y whole: `pixels` holds width pixels. `mask` is null or holds width entries,
    // 1 where the image is transparent (only icon, cursor and icns pictures draw with it).
    virtual void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask = nullptr) = 0;
    // Some pixels of row y: those at x = first, first + step, ... below the width, each
    // taken from `pixels` (and `mask`, when not null) at its own x: row buffers of the
    // whole width.
    virtual void scattered(int y, int first, int step, const std::uint32_t* pixels,
                           const std::uint8_t* mask = nullptr) = 0;
    virtual void end() {}

    // For a reader that decodes on two threads: after begin(), a sink that takes the rows
    // of a second thread while this one takes the rest (each row goes to one of them), or
    // null when this sink takes rows on one thread only. join() merges them again once
    // both threads are done, before end().
    virtual ImageSink* split() { return nullptr; }
    virtual void join() {}
};

// A pixel with the given channels; alpha in byte 3.
constexpr std::uint32_t rgba(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 0xFF) {
    return std::uint32_t(red) | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16) |
           (std::uint32_t(alpha) << 24);
}

}  // namespace velmora
