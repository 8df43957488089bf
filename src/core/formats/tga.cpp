/*
 * Turns a TGA byte stream into rows of RGBA pixels for a sink. Checking and decoding share one
 * header reader, so both refuse the same headers. Decoding then moves a single cursor forward
 * through the ID field, the colour map and the pixels, in that order, so each part must be
 * consumed even when its content is not needed. Colours pass through one conversion routine,
 * whether they come from the map or straight from the pixels, and each finished row goes to the
 * sink under its top-down row number.
 */
#include "core/formats/tga.h"

#include <algorithm>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

enum ImageType : std::uint8_t {
    kMapped = 1,
    kTrueColour = 2,
    kGrey = 3,
    kMappedRle = 9,
    kTrueColourRle = 10,
    kGreyRle = 11,
};

struct TgaHeader {
    std::uint8_t id_length = 0, map_type = 0, image_type = 0;
    std::uint16_t map_first = 0, map_length = 0;
    std::uint8_t map_entry_bits = 0;
    std::uint16_t width = 0, height = 0;
    std::uint8_t pixel_bits = 0, descriptor = 0;

    bool run_length_coded() const { return image_type >= kMappedRle; }
    // Maps a run-length type to its plain counterpart, 10 to 2 for instance. Undefined types stay
    // undefined: 12 becomes 4, which the header check rejects.
    std::uint8_t base_type() const { return run_length_coded() ? std::uint8_t(image_type - 8) : image_type; }
    int attribute_bits() const { return descriptor & 0x0F; }
    bool right_to_left() const { return descriptor & 0x10; }
    bool top_to_bottom() const { return descriptor & 0x20; }
};

bool is_colour_depth(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

TgaHeader read_header(ByteCursor& cursor) {
    // Checked once for the whole header, so the fixed-size reads below cannot run out of bytes.
    if (cursor.remaining() < 18)
        throw Error(kWrongImageFormat);
    TgaHeader header;
    header.id_length = cursor.u8();
    header.map_type = cursor.u8();
    header.image_type = cursor.u8();
    header.map_first = cursor.u16le();
    header.map_length = cursor.u16le();
    header.map_entry_bits = cursor.u8();
    cursor.skip(4);  // the origin on the screen
    header.width = cursor.u16le();
    header.height = cursor.u16le();
    header.pixel_bits = cursor.u8();
    header.descriptor = cursor.u8();

    bool valid = header.width > 0 && header.height > 0 && header.map_type <= 1 && (header.descriptor & 0xC0) == 0;
    switch (header.base_type()) {
        case kMapped:
            valid = valid && header.map_type == 1 && header.pixel_bits == 8 && header.map_length > 0 &&
                    is_colour_depth(header.map_entry_bits);
            break;
        case kTrueColour:
            valid = valid && is_colour_depth(header.pixel_bits);
            break;
        case kGrey:
            valid = valid && header.pixel_bits == 8;
            break;
        default:
            valid = false;
    }
    // A true-colour or grey image may carry a map too. Its entry size must still be a known one,
    // because the decoder reads through the map to reach the pixels.
    if (header.map_type == 1 && !is_colour_depth(header.map_entry_bits))
        valid = false;
    if (!valid)
        throw Error(kWrongImageFormat);
    return header;
}

// A colour of 15 to 32 bits as the file stores it (blue first), with alpha where the
// pixels carry attribute bits.
std::uint32_t colour_of(std::span<const std::uint8_t> bytes, int bits, bool alpha) {
    if (bits == 15 || bits == 16) {
        const unsigned value = bytes[0] | unsigned(bytes[1]) << 8;
        // Repeats the top bits of a 5-bit level in the low ones, so the full range is reached: 31
        // gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
        auto widen = [](unsigned level) { return std::uint8_t((level << 3) | (level >> 2)); };
        // The top bit of a 16-bit colour is its whole alpha: set means opaque, clear means fully
        // transparent.
        const bool opaque = !alpha || bits == 15 || (value & 0x8000);
        return rgba(widen((value >> 10) & 0x1F), widen((value >> 5) & 0x1F), widen(value & 0x1F), opaque ? 0xFF : 0);
    }
    return rgba(bytes[2], bytes[1], bytes[0], bits == 32 && alpha ? bytes[3] : 0xFF);
}

}  // namespace

void check_tga(const ByteSource& file) {
    ByteCursor cursor(file);
    read_header(cursor);
}

void decode_tga(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    ByteCursor cursor(file);
    const TgaHeader header = read_header(cursor);
    check_picture_size(header.width, header.height, limits);
    const int bytes_per_pixel = (header.pixel_bits + 7) / 8;
    // Plain pixels take their bytes each; a run-length packet at most 128 pixels for
    // 1 + bytes_per_pixel bytes.
    const std::uint64_t pixels = std::uint64_t(header.width) * header.height;
    // A lower bound on the pixel data: 300 run-length coded pixels of 24 bits need at least 3
    // packets of 4 bytes, so 12 bytes.
    const std::uint64_t least_bytes = header.run_length_coded()
                                          ? (pixels + 127) / 128 * std::uint64_t(1 + bytes_per_pixel)
                                          : pixels * std::uint64_t(bytes_per_pixel);
    cursor.skip(header.id_length);

    std::vector<std::uint32_t> map;
    // Read whenever it is present, even if the pixels do not use it, to leave the cursor at the
    // first pixel.
    if (header.map_type == 1) {
        const int entry_bytes = (header.map_entry_bits + 7) / 8;
        const bool alpha = header.attribute_bits() > 0;
        for (int i = 0; i < header.map_length; ++i)
            map.push_back(colour_of(cursor.bytes(std::size_t(entry_bytes)), header.map_entry_bits, alpha));
    }
    if (least_bytes > cursor.remaining())
        throw Error(kStreamReadError);

    const bool mapped = header.base_type() == kMapped;
    // Alpha for a mapped image depends on the size of the map entries, since its pixels are only
    // 8-bit indices.
    const bool alpha = header.attribute_bits() > 0 &&
                       (mapped ? header.map_entry_bits == 32 || header.map_entry_bits == 16
                               : header.pixel_bits == 32 || header.pixel_bits == 16);
    sink.begin({header.width, header.height, alpha, mapped ? 8 : header.pixel_bits == 15 ? 16 : header.pixel_bits});

    auto next_colour = [&](std::span<const std::uint8_t> bytes) -> std::uint32_t {
        if (header.base_type() == kGrey)
            return rgba(bytes[0], bytes[0], bytes[0]);
        if (mapped) {
            // Stored indices count from map_first: with map_first 16, byte 20 picks map[4], while
            // byte 15 gives -1 and is refused.
            const int index = bytes[0] - header.map_first;
            if (index < 0 || index >= int(map.size()))
                throw Error("TGA error: colour index outside the map");
            return map[std::size_t(index)];
        }
        return colour_of(bytes, header.pixel_bits, alpha);
    };

    std::vector<std::uint32_t> row(header.width);
    // A packet may run on into the next row.
    int packet_left = 0;
    bool repeating = false;
    std::uint32_t repeated = 0;
    for (int file_row = 0; file_row < header.height; ++file_row) {
        for (int x = 0; x < header.width; ++x) {
            std::uint32_t colour;
            if (!header.run_length_coded()) {
                colour = next_colour(cursor.bytes(std::size_t(bytes_per_pixel)));
            } else {
                if (packet_left == 0) {
                    const std::uint8_t packet = cursor.u8();
                    // The low 7 bits hold the pixel count less one and the top bit marks a repeat:
                    // 0x82 is one stored colour used for 3 pixels, 0x02 is 3 colours stored
                    // separately.
                    packet_left = (packet & 0x7F) + 1;
                    repeating = packet & 0x80;
                    if (repeating)
                        repeated = next_colour(cursor.bytes(std::size_t(bytes_per_pixel)));
                }
                colour = repeating ? repeated : next_colour(cursor.bytes(std::size_t(bytes_per_pixel)));
                --packet_left;
            }
            row[std::size_t(header.right_to_left() ? header.width - 1 - x : x)] = colour;
        }
        // Bottom-up files reach the sink with descending row numbers, from height - 1 to 0, so the
        // picture need not be held in memory.
        sink.row(header.top_to_bottom() ? file_row : header.height - 1 - file_row, row.data());
    }
    sink.end();
}

}  // namespace velmora
