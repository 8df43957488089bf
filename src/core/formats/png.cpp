#include "core/formats/png.h"

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/exif.h"

namespace velmora {
namespace {

// No single chunk and no sum of kept ancillary chunks (text, profiles) of a picture we
// accept needs more; libspng holds them all in memory, so this keeps an opening of any
// PNG within 64 MiB.
constexpr std::size_t kChunkLimit = std::size_t(48) << 20;

// The signature, then the first chunk read whole with a correct CRC and taken as the
// header chunk. Any failure in here means the bytes are not a PNG picture.
bool looks_like_png(const ByteSource& file) {
    try {
        ByteCursor cursor(file);
        if (!cursor.starts_with(kPngSignature))
            return false;
        cursor.skip(kPngSignature.size());
        const std::uint32_t length = cursor.u32be();
        constexpr std::size_t kHeaderBytes = 13;
        std::array<std::uint8_t, 4 + kHeaderBytes> head{};
        const std::size_t head_size = 4 + std::min<std::size_t>(length, kHeaderBytes);
        const auto first = cursor.bytes(head_size);
        std::copy(first.begin(), first.end(), head.begin());
        uLong crc = crc32(0L, head.data(), uInt(head_size));
        // A first chunk longer than a header chunk is taken in pieces for its CRC.
        for (std::size_t left = length - (head_size - 4); left > 0;) {
            const auto piece = cursor.bytes(std::min<std::size_t>(left, std::size_t(1) << 16));
            crc = crc32(crc, piece.data(), uInt(piece.size()));
            left -= piece.size();
        }
        if (crc != cursor.u32be() || length < kHeaderBytes)
            return false;
        const MemorySource fields{std::span<const std::uint8_t>(head).subspan(4)};
        ByteCursor header(fields);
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

// The bytes of all image-data chunks, read from the chunk headers alone (eight bytes
// apiece, read where each chunk starts).
std::uint64_t image_data_bytes(const ByteSource& file) {
    std::uint64_t position = kPngSignature.size();
    std::uint64_t total = 0;
    const std::uint64_t size = file.size();
    while (position <= size && size - position >= 12) {
        std::array<std::uint8_t, 8> chunk_header{};
        if (read_fully(file, position, chunk_header) < chunk_header.size())
            break;
        const std::uint32_t length = std::uint32_t(chunk_header[0]) << 24 | std::uint32_t(chunk_header[1]) << 16 |
                                     std::uint32_t(chunk_header[2]) << 8 | chunk_header[3];
        const auto type = std::span(chunk_header).subspan(4);
        if (std::equal(type.begin(), type.end(), "IEND"))
            break;
        if (std::equal(type.begin(), type.end(), "IDAT"))
            total += length;
        position += 8;
        if (length > size - position || size - position - length < 4)
            break;
        position += std::uint64_t(length) + 4;
    }
    return total;
}

// libspng reads the file through this, in pieces of at most a few KiB.
int read_png_stream(spng_ctx*, void* user, void* destination, std::size_t length) {
    auto& cursor = *static_cast<ByteCursor*>(user);
    if (length > cursor.remaining())
        return SPNG_IO_EOF;
    try {
        const auto bytes = cursor.bytes(length);
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(destination));
    } catch (const Error&) {
        return SPNG_IO_EOF;  // the file shrank while it was read
    }
    return 0;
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

// A row as the decoder hands it over: converted to RGBA8 by the decoder, or as the file
// stores it (8- or 16-bit grey or RGB samples, with or without alpha, 16-bit ones
// big-endian) and widened here, which costs far less than the decoder's general
// conversion. Widening keeps a 16-bit sample's high byte, as the decoder's RGBA8 does.
class RowFormat {
public:
    RowFormat(const spng_ihdr& header, bool has_transparency_chunk)
        : channels_(channels_of(header.color_type)),
          sample_bytes_(header.bit_depth / 8),
          stored_(!has_transparency_chunk && header.interlace_method == 0 && header.color_type != SPNG_COLOR_TYPE_INDEXED &&
                  (header.bit_depth == 8 || header.bit_depth == 16)) {}

    int decoder_format() const { return stored_ ? SPNG_FMT_RAW : SPNG_FMT_RGBA8; }
    int decoder_flags() const { return stored_ ? SPNG_DECODE_PROGRESSIVE : SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE; }
    std::size_t row_bytes(std::size_t width) const {
        return width * (stored_ ? std::size_t(channels_) * sample_bytes_ : 4);
    }

    // The decoded row as 0xAABBGGRR pixels (alpha 0xFF where the picture has none).
    void widen(const std::uint8_t* bytes, std::uint32_t* pixels, std::size_t width) const {
        if (!stored_) {
            std::memcpy(pixels, bytes, width * 4);
            // The decoder writes R, G, B, A bytes: on a little-endian machine that already
            // is the 0xAABBGGRR layout.
            if constexpr (std::endian::native == std::endian::big) {
                for (std::size_t x = 0; x < width; ++x) {
                    const std::uint32_t p = pixels[x];
                    pixels[x] = (p >> 24) | ((p >> 8) & 0xFF00u) | ((p << 8) & 0xFF0000u) | (p << 24);
                }
            }
            return;
        }
        if (sample_bytes_ == 1)
            widen_stored<1>(bytes, pixels, width);
        else
            widen_stored<2>(bytes, pixels, width);
    }

private:
    template <std::size_t kStep>
    void widen_stored(const std::uint8_t* bytes, std::uint32_t* pixels, std::size_t width) const {
        switch (channels_) {
            case 1:
                for (std::size_t x = 0; x < width; ++x, bytes += kStep)
                    pixels[x] = rgba(bytes[0], bytes[0], bytes[0]);
                break;
            case 2:
                for (std::size_t x = 0; x < width; ++x, bytes += 2 * kStep)
                    pixels[x] = rgba(bytes[0], bytes[0], bytes[0], bytes[kStep]);
                break;
            case 3:
                for (std::size_t x = 0; x < width; ++x, bytes += 3 * kStep)
                    pixels[x] = rgba(bytes[0], bytes[kStep], bytes[2 * kStep]);
                break;
            default:
                for (std::size_t x = 0; x < width; ++x, bytes += 4 * kStep)
                    pixels[x] = rgba(bytes[0], bytes[kStep], bytes[2 * kStep], bytes[3 * kStep]);
        }
    }

    int channels_;
    std::size_t sample_bytes_;
    bool stored_;
};

}  // namespace

void check_png(const ByteSource& file) {
    if (!looks_like_png(file))
        throw Error(kWrongImageFormat);
}

// Every colour type and bit depth is decoded to 8-bit RGBA; 16-bit samples keep their
// high byte. Gamma, colour profiles and background chunks are not applied: the
// pixels are the values the file stores. Rows are decoded one at a time; the rows of an
// interlaced file come pass by pass, each holding the pixels of its pass.
void decode_png(const ByteSource& file, const Limits& limits, ImageSink& sink) {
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
    ByteCursor stream(file);
    check(spng_set_png_stream(ctx, read_png_stream, &stream));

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

    const RowFormat format(header, trns_result == SPNG_OK);
    std::size_t decoded_size = 0;
    check(spng_decoded_image_size(ctx, format.decoder_format(), &decoded_size));
    if (decoded_size != checked_mul(format.row_bytes(header.width), header.height))
        throw Error("PNG error: unexpected decoded image size");
    check(spng_decode_image(ctx, nullptr, 0, format.decoder_format(), format.decoder_flags()));

    const int bits_per_pixel = has_alpha ? 32 : header.bit_depth * channels_of(header.color_type);
    // An eXIf chunk comes before the image data, so the decoder has read it by now.
    int orientation = 0;
    if (spng_exif exif{}; spng_get_exif(ctx, &exif) == SPNG_OK)
        orientation = exif_orientation({reinterpret_cast<const std::uint8_t*>(exif.data), exif.length});
    sink.begin({int(header.width), int(header.height), has_alpha, bits_per_pixel, orientation});
    std::vector<std::uint8_t> decoded(format.row_bytes(header.width));
    std::vector<std::uint32_t> row(header.width);
    // Where each interlace pass starts in a row and how far apart its pixels are.
    constexpr int kPassFirst[] = {0, 4, 0, 2, 0, 1, 0};
    constexpr int kPassStep[] = {8, 8, 4, 4, 2, 2, 1};
    for (;;) {
        spng_row_info info{};
        int result = spng_get_row_info(ctx, &info);
        if (result == SPNG_EOI)
            break;
        check(result);
        result = spng_decode_row(ctx, decoded.data(), decoded.size());
        if (result != SPNG_OK && result != SPNG_EOI)
            check(result);
        format.widen(decoded.data(), row.data(), row.size());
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
