#include "core/formats/webp_still.h"

#include <webp/decode.h>

#include <algorithm>
#include <bit>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

constexpr std::uint64_t kMemoryBound = std::uint64_t(64) << 20;

// The file's first 21 bytes: RIFF header, the first chunk's header and an extended
// header's flags.
struct Head {
    bool webp = false;
    std::uint64_t riff_end = 0;
    bool animated = false;
};

Head head_of(const ByteSource& file) {
    Head head;
    ByteCursor in(file);
    const auto fourcc = [&](std::string_view tag) {
        const auto bytes = in.bytes(4);
        return std::equal(bytes.begin(), bytes.end(), tag.begin());
    };
    if (in.remaining() < 20 || !fourcc("RIFF"))
        return head;
    const std::uint32_t riff_size = in.u32le();
    if (!fourcc("WEBP"))
        return head;
    head.webp = true;
    head.riff_end = 8 + std::uint64_t(riff_size);
    if (fourcc("VP8X") && in.remaining() >= 5) {
        in.skip(4);  // the chunk's size
        head.animated = (in.u8() & 0x02) != 0;
    }
    return head;
}

void check(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK: return;
        case VP8_STATUS_OUT_OF_MEMORY: throw Error("WebP error: out of memory");
        case VP8_STATUS_INVALID_PARAM: throw Error("WebP error: invalid parameter");
        case VP8_STATUS_BITSTREAM_ERROR: throw Error("WebP error: bitstream error");
        case VP8_STATUS_UNSUPPORTED_FEATURE: throw Error("WebP error: unsupported feature");
        case VP8_STATUS_NOT_ENOUGH_DATA: throw Error("WebP error: not enough data");
        default: throw Error("WebP error: decoding failed");
    }
}

// What decoding costs for each pixel: the canvas, with alpha a lossy image's alpha plane,
// and for a lossless image libwebp's own whole copy.
std::uint64_t bytes_per_pixel(const WebPBitstreamFeatures& features) {
    if (features.format == 2)
        return 8;
    return features.has_alpha ? 5 : 4;
}

}  // namespace

bool is_webp_still(const ByteSource& file) {
    const Head head = head_of(file);
    return head.webp && !head.animated;
}

Canvas decode_webp_still(const ByteSource& file, const Limits& limits) {
    const Head head = head_of(file);
    if (!head.webp)
        throw Error("WebP error: not a WebP file");
    if (head.animated)
        throw Error("WebP error: an animation, not a still picture");
    if (file.size() < head.riff_end)
        throw Error(kStreamReadError);
    // The RIFF data alone is what libwebp reads; its size is checked before it is held.
    if (head.riff_end > kMemoryBound)
        throw Error("WebP error: a file of more than 64 MiB");
    std::vector<std::uint8_t> data(std::size_t(head.riff_end));
    if (read_fully(file, 0, data) != data.size())
        throw Error(kStreamReadError);

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        throw Error("WebP error: library version mismatch");
    // libwebp refuses an extended file whose image is not its canvas here.
    check(WebPGetFeatures(data.data(), data.size(), &config.input));
    const WebPBitstreamFeatures& features = config.input;
    check_picture_size(features.width, features.height, limits);
    const std::uint64_t pixels = std::uint64_t(features.width) * std::uint64_t(features.height);
    if (data.size() + pixels * bytes_per_pixel(features) > kMemoryBound)
        throw Error("WebP error: a " + std::to_string(features.width) + " x " + std::to_string(features.height) +
                    (features.format == 2 ? " lossless" : "") + " picture takes more than 64 MiB to decode");

    Canvas canvas;
    canvas.width = features.width;
    canvas.height = features.height;
    canvas.pixels.resize(std::size_t(pixels));
    // A canvas pixel 0xAABBGGRR holds R, G, B, A in this order in memory on a
    // little-endian machine: libwebp writes them straight into it.
    config.output.colorspace = MODE_RGBA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(canvas.pixels.data());
    config.output.u.RGBA.stride = features.width * 4;
    config.output.u.RGBA.size = canvas.pixels.size() * 4;
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    WebPFreeDecBuffer(&config.output);
    check(status);
    if constexpr (std::endian::native == std::endian::big)
        for (std::uint32_t& pixel : canvas.pixels)
            pixel = (pixel >> 24) | (pixel >> 8 & 0xFF00) | (pixel << 8 & 0xFF0000) | (pixel << 24);
    return canvas;
}

}  // namespace velmora
