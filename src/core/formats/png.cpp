#include "core/formats/png.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

// No single chunk and no sum of kept ancillary chunks of a picture we accept needs more.
constexpr std::size_t kChunkLimit = std::size_t(64) << 20;

// The signature, then the first chunk read whole with a correct CRC and taken as the
// header chunk. Any failure in here means the bytes are not a PNG picture.
bool looks_like_png(std::span<const std::uint8_t> file) {
    try {
        ByteCursor cursor(file);
        if (!cursor.starts_with(kPngSignature))
            return false;
        cursor.skip(kPngSignature.size());
        auto length = cursor.u32be();
        auto type_and_data = cursor.bytes(std::size_t(4) + length);
        auto stored_crc = cursor.u32be();
        auto crc = crc32(0L, type_and_data.data(), uInt(type_and_data.size()));
        if (crc != stored_crc)
            return false;
        ByteCursor header(type_and_data.subspan(4));
        auto width = header.u32be();
        auto height = header.u32be();
        header.skip(2);  // bit depth, colour type: the decoder judges them
        auto compression = header.u8();
        auto filter = header.u8();
        auto interlace = header.u8();
        return width != 0 && height != 0 && compression == 0 && filter == 0 && interlace <= 1;
    } catch (const Error&) {
        return false;
    }
}

// The bytes of all image-data chunks, read from the chunk headers alone.
std::uint64_t image_data_bytes(std::span<const std::uint8_t> file) {
    ByteCursor cursor(file);
    cursor.skip(kPngSignature.size());
    std::uint64_t total = 0;
    while (cursor.remaining() >= 12) {
        const std::uint32_t length = cursor.u32be();
        const auto type = cursor.bytes(4);
        if (std::equal(type.begin(), type.end(), "IEND"))
            break;
        if (std::equal(type.begin(), type.end(), "IDAT"))
            total += length;
        if (length > cursor.remaining() || cursor.remaining() - length < 4)
            break;
        cursor.skip(std::size_t(length) + 4);
    }
    return total;
}

// Deflate cannot expand a byte into more than 1032: a 258-byte copy costs at least two bits.
constexpr std::uint64_t kMaxInflateRatio = 1032;

struct ContextFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

void check(int result) {
    if (result != SPNG_OK)
        throw Error(std::string("PNG error: ") + spng_strerror(result));
}

int channels_of(std::uint8_t color_type) {
    switch (color_type) {
        case SPNG_COLOR_TYPE_GRAYSCALE: return 1;
        case SPNG_COLOR_TYPE_TRUECOLOR: return 3;
        case SPNG_COLOR_TYPE_INDEXED: return 1;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA: return 2;
        default: return 4;
    }
}

}  // namespace

void check_png(std::span<const std::uint8_t> file) {
    if (!looks_like_png(file))
        throw Error("Wrong image format");
}

// Every colour type and bit depth is decoded to 8-bit RGBA; 16-bit samples keep their
// high byte. Gamma, colour profiles and background chunks are not applied: the
// pixels are the values the file stores. Rows are decoded one at a time; the rows of an
// interlaced file come pass by pass, each holding the pixels of its pass.
void decode_png(std::span<const std::uint8_t> file, const Limits& limits, ImageSink& sink) {
    // Neither the adler-32 check of the image data nor the CRCs of critical chunks are
    // switched off: a damaged file is refused, not shown half right.
    Context context(spng_ctx_new(0));
    if (!context)
        throw Error("PNG error: out of memory");
    auto* ctx = context.get();
    const auto side = std::uint32_t(std::clamp<std::int64_t>(limits.max_side, 1, 0x7FFFFFFF));
    check(spng_set_image_limits(ctx, side, side));
    check(spng_set_chunk_limits(ctx, kChunkLimit, kChunkLimit));
    check(spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    check(spng_set_png_buffer(ctx, file.data(), file.size()));

    spng_ihdr header{};
    check(spng_get_ihdr(ctx, &header));
    check_picture_size(header.width, header.height, limits);
    spng_trns transparency{};
    const int trns_result = spng_get_trns(ctx, &transparency);
    if (trns_result != SPNG_OK && trns_result != SPNG_ECHUNKAVAIL)
        check(trns_result);
    const bool has_alpha = trns_result == SPNG_OK ||
                           header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                           header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;

    // The stored samples, without the filter bytes, must fit in what the image-data
    // chunks can inflate to, or the file is refused before decoding starts.
    const std::uint64_t sample_bits = std::uint64_t(header.bit_depth) * std::uint64_t(channels_of(header.color_type));
    const std::uint64_t stored_bytes = (std::uint64_t(header.width) * sample_bits + 7) / 8 * header.height;
    if (stored_bytes > image_data_bytes(file) * kMaxInflateRatio + 1024)
        throw Error("PNG error: IDAT stream too short");

    std::size_t decoded_size = 0;
    check(spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &decoded_size));
    if (decoded_size != checked_mul(checked_mul(header.width, header.height), 4))
        throw Error("PNG error: unexpected decoded image size");
    check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));

    const int bits_per_pixel = has_alpha ? 32 : header.bit_depth * channels_of(header.color_type);
    sink.begin({int(header.width), int(header.height), has_alpha, bits_per_pixel});
    std::vector<std::uint32_t> row(header.width);
    const std::size_t row_bytes = row.size() * sizeof(std::uint32_t);
    // Where each interlace pass starts in a row and how far apart its pixels are.
    constexpr int kPassFirst[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int kPassStep[] = {8, 8, 4, 4, 2, 2, 1};
    for (;;) {
        spng_row_info info{};
        int result = spng_get_row_info(ctx, &info);
        if (result == SPNG_EOI)
            break;
        check(result);
        result = spng_decode_row(ctx, row.data(), row_bytes);
        if (result != SPNG_OK && result != SPNG_EOI)
            check(result);
        // The decoder writes R, G, B, A bytes: on a little-endian machine that already is
        // the 0xAABBGGRR layout.
        if constexpr (std::endian::native == std::endian::big) {
            for (auto& pixel : row)
                pixel = (pixel >> 24) | ((pixel >> 8) & 0xFF00u) | ((pixel << 8) & 0xFF0000u) | (pixel << 24);
        }
        if (!has_alpha) {
            for (auto& pixel : row)
                pixel |= 0xFF000000u;
        }
        if (header.interlace_method == 0)
            sink.row(int(info.row_num), row.data());
        else
            sink.scattered(int(info.row_num), kPassFirst[info.pass], kPassStep[info.pass], row.data());
        if (result == SPNG_EOI)
            break;
    }
    // The decoder stops once it has the pixels; the CRC of the last image-data chunk
    // and the end of the file are only checked by reading on through the end chunk.
    check(spng_decode_chunks(ctx));
    sink.end();
}

}  // namespace velmora
