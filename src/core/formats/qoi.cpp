#include "core/formats/qoi.h"

#include <array>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

// The "Quite OK Image" format: a 14-byte header ("qoif", width and height as big-endian
// 32-bit numbers, channels 3 or 4, colour space 0 or 1), then one chunk per pixel or run
// of pixels, each coded against the previous pixel (starting as opaque black) or a
// 64-entry table of recently seen pixels, then the end marker 0 0 0 0 0 0 0 1.
namespace velmora {
namespace {

constexpr std::size_t kHeaderBytes = 14;
constexpr std::array<std::uint8_t, 8> kEndMarker = {0, 0, 0, 0, 0, 0, 0, 1};
// One run chunk stands for up to 62 pixels: a file cannot claim more per byte.
constexpr std::uint64_t kMaxPixelsPerByte = 62;

struct QoiHeader {
    std::uint32_t width = 0, height = 0;
    int channels = 0;
};

QoiHeader read_header(ByteCursor& cursor) {
    if (!cursor.starts_with(std::array<std::uint8_t, 4>{'q', 'o', 'i', 'f'}) || cursor.remaining() < kHeaderBytes)
        throw Error(kWrongImageFormat);
    cursor.skip(4);
    QoiHeader header;
    header.width = cursor.u32be();
    header.height = cursor.u32be();
    header.channels = cursor.u8();
    const int colour_space = cursor.u8();
    if (header.width == 0 || header.height == 0 || (header.channels != 3 && header.channels != 4) || colour_space > 1)
        throw Error(kWrongImageFormat);
    return header;
}

struct Pixel {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    int index() const { return (r * 3 + g * 5 + b * 7 + a * 11) % 64; }
};

}  // namespace

void check_qoi(const ByteSource& file) {
    ByteCursor cursor(file);
    read_header(cursor);
}

void decode_qoi(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    ByteCursor cursor(file);
    const QoiHeader header = read_header(cursor);
    check_picture_size(header.width, header.height, limits);
    if (std::uint64_t(header.width) * header.height > cursor.remaining() * kMaxPixelsPerByte)
        throw Error(kStreamReadError);
    const bool has_alpha = header.channels == 4;
    sink.begin({int(header.width), int(header.height), has_alpha, has_alpha ? 32 : 24});

    std::array<Pixel, 64> seen{};
    for (Pixel& entry : seen)
        entry.a = 0;
    Pixel pixel;
    int run = 0;
    std::vector<std::uint32_t> row(header.width);
    for (std::uint32_t y = 0; y < header.height; ++y) {
        for (std::uint32_t x = 0; x < header.width; ++x) {
            if (run > 0) {
                --run;
            } else {
                const std::uint8_t tag = cursor.u8();
                if (tag == 0xFE) {
                    pixel.r = cursor.u8();
                    pixel.g = cursor.u8();
                    pixel.b = cursor.u8();
                } else if (tag == 0xFF) {
                    pixel.r = cursor.u8();
                    pixel.g = cursor.u8();
                    pixel.b = cursor.u8();
                    pixel.a = cursor.u8();
                } else if ((tag >> 6) == 0) {
                    pixel = seen[tag & 0x3F];
                } else if ((tag >> 6) == 1) {
                    pixel.r = std::uint8_t(pixel.r + ((tag >> 4) & 3) - 2);
                    pixel.g = std::uint8_t(pixel.g + ((tag >> 2) & 3) - 2);
                    pixel.b = std::uint8_t(pixel.b + (tag & 3) - 2);
                } else if ((tag >> 6) == 2) {
                    const int green = (tag & 0x3F) - 32;
                    const std::uint8_t rest = cursor.u8();
                    pixel.r = std::uint8_t(pixel.r + green + (rest >> 4) - 8);
                    pixel.g = std::uint8_t(pixel.g + green);
                    pixel.b = std::uint8_t(pixel.b + green + (rest & 0x0F) - 8);
                } else {
                    run = tag & 0x3F;  // this pixel and `run` more repeat the previous one
                }
                seen[std::size_t(pixel.index())] = pixel;
            }
            row[x] = rgba(pixel.r, pixel.g, pixel.b, has_alpha ? pixel.a : 0xFF);
        }
        sink.row(int(y), row.data());
    }
    if (run > 0 || cursor.remaining() < kEndMarker.size() || !cursor.starts_with(kEndMarker))
        throw Error("QOI error: no end marker");
    sink.end();
}

}  // namespace velmora
