/*
 * Maps a pixel encoding to an LVGL 8 or 9 colour format and builds the image data and the binary
 * file from it. One lookup, format_for, serves both lvgl_refusal, which explains why a combination
 * cannot be used, and lvgl_format, which throws only when there is no format at all; the finer
 * checks on scan, bit, byte and colour order are made in lvgl_refusal alone, so it has to be asked
 * first. The chosen format then decides the palette, which lvgl_image puts in front of the frame's
 * bytes before compressing both together. lvgl_bin adds the file header last.
 */
#include "core/encoding/lvgl_image.h"

#include <algorithm>

#include "core/error.h"
#include "core/packed/lz4_block.h"

namespace velmora {
namespace {

using enum PixelFormat;

// LVGL 9's colour format ids (lv_color_format_t).
LvglFormat v9(std::uint8_t id, std::string_view name, int block) {
    // The block is the unit in bytes that RLE counts in and lvgl_image pads to: 2 for RGB565, 3
    // for RGB888, 1 for formats below a byte a pixel.
    return {LvglVersion::V9, id, name, false, 0, 0, std::nullopt, block};
}
// The tables are indexed by bits - 1, so bits must be 1, 2, 4 or 8; the other slots are fillers. 4
// bits picks id 0x09 and 16 palette entries.
LvglFormat v9_indexed(int bits) {
    static constexpr std::string_view names[] = {"LV_COLOR_FORMAT_I1", "LV_COLOR_FORMAT_I2", "", "LV_COLOR_FORMAT_I4", "",
                                                 "", "", "LV_COLOR_FORMAT_I8"};
    const std::uint8_t ids[] = {0x07, 0x08, 0, 0x09, 0, 0, 0, 0x0A};
    return {LvglVersion::V9, ids[bits - 1], names[bits - 1], true, 1 << bits, 0, std::nullopt, 1};
}

// LVGL 8's colour formats (lv_img_cf_t).
LvglFormat v8_true_colour(bool alpha, bool key, int depth, std::optional<bool> swap) {
    // Bytes a pixel: alpha adds a byte to a 16-bit colour, 2 + 1 = 3, while a 32-bit pixel stays
    // at 4 because its alpha is already inside.
    const int pixel = depth == 32 ? 4 : depth / 8 + (alpha ? 1 : 0);
    if (alpha)
        return {LvglVersion::V8, 5, "LV_IMG_CF_TRUE_COLOR_ALPHA", false, 0, depth, swap, pixel};
    if (key)
        return {LvglVersion::V8, 6, "LV_IMG_CF_TRUE_COLOR_CHROMA_KEYED", false, 0, depth, swap, pixel};
    return {LvglVersion::V8, 4, "LV_IMG_CF_TRUE_COLOR", false, 0, depth, swap, pixel};
}
LvglFormat v8_indexed(int bits) {
    static constexpr std::string_view names[] = {"LV_IMG_CF_INDEXED_1BIT", "LV_IMG_CF_INDEXED_2BIT", "",
                                                 "LV_IMG_CF_INDEXED_4BIT", "", "", "", "LV_IMG_CF_INDEXED_8BIT"};
    const std::uint8_t ids[] = {7, 8, 0, 9, 0, 0, 0, 10};
    return {LvglVersion::V8, ids[bits - 1], names[bits - 1], true, 1 << bits, 0, std::nullopt, 1};
}
// Same table layout as v8_indexed, but these formats carry no palette.
LvglFormat v8_alpha(int bits) {
    static constexpr std::string_view names[] = {"LV_IMG_CF_ALPHA_1BIT", "LV_IMG_CF_ALPHA_2BIT", "",
                                                 "LV_IMG_CF_ALPHA_4BIT", "", "", "", "LV_IMG_CF_ALPHA_8BIT"};
    const std::uint8_t ids[] = {11, 12, 0, 13, 0, 0, 0, 14};
    return {LvglVersion::V8, ids[bits - 1], names[bits - 1], false, 0, 0, std::nullopt, 1};
}

bool big(const PixelEncoding& encoding) { return encoding.layout.byte_order == ByteOrder::Big; }
bool keyed(const PixelEncoding& encoding) { return encoding.quantise.alpha == AlphaOutput::Key; }
bool alpha_plane(const PixelEncoding& encoding) { return encoding.quantise.alpha == AlphaOutput::A8; }

// The format for an encoding, or nothing where LVGL has none.
std::optional<LvglFormat> format_for(const PixelEncoding& encoding, LvglVersion version) {
    const PixelFormatInfo& info = encoding.info();
    if (version == LvglVersion::V9) {
        switch (encoding.format) {
        case Rgb565:
            // The alpha plane is tested before the byte order, so big-endian words with a plane do
            // not get the swapped format; lvgl_refusal can then turn them away.
            if (alpha_plane(encoding))
                return v9(0x14, "LV_COLOR_FORMAT_RGB565A8", 2);
            return big(encoding) ? v9(0x1B, "LV_COLOR_FORMAT_RGB565_SWAPPED", 2) : v9(0x12, "LV_COLOR_FORMAT_RGB565", 2);
        case Rgb565A8: return v9(0x14, "LV_COLOR_FORMAT_RGB565A8", 2);
        case Argb8565: return v9(0x13, "LV_COLOR_FORMAT_ARGB8565", 3);
        case Rgb888: return v9(0x0F, "LV_COLOR_FORMAT_RGB888", 3);
        case Xrgb8888: return v9(0x11, "LV_COLOR_FORMAT_XRGB8888", 4);
        case Argb8888: return v9(0x10, "LV_COLOR_FORMAT_ARGB8888", 4);
        case Argb1555: return v9(0x16, "LV_COLOR_FORMAT_ARGB1555", 2);
        case Argb4444: return v9(0x17, "LV_COLOR_FORMAT_ARGB4444", 2);
        case Grey8: return v9(0x06, "LV_COLOR_FORMAT_L8", 1);
        case Al88: return v9(0x15, "LV_COLOR_FORMAT_AL88", 2);
        // These greys become indexed images whose palette holds the grey levels: Grey4 turns into
        // I4 with 16 entries.
        case Grey4: case Grey2: case Mono: return v9_indexed(info.grey_bits);
        case A8: return v9(0x0E, "LV_COLOR_FORMAT_A8", 1);
        case A4: return v9(0x0D, "LV_COLOR_FORMAT_A4", 1);
        case A2: return v9(0x0C, "LV_COLOR_FORMAT_A2", 1);
        case A1: return v9(0x0B, "LV_COLOR_FORMAT_A1", 1);
        case I1: case I2: case I4: case I8: return v9_indexed(info.index_bits);
        default: return std::nullopt;
        }
    }
    switch (encoding.format) {
    case Rgb565:
        if (alpha_plane(encoding))
            return std::nullopt;
        // LVGL 8 has one id for both byte orders, as the order is a build setting there
        // (LV_COLOR_16_SWAP). The order needed is therefore recorded in swap instead.
        return v8_true_colour(false, keyed(encoding), 16, big(encoding));
    case Argb8565: return v8_true_colour(true, false, 16, big(encoding));
    case Rgb332: return v8_true_colour(false, keyed(encoding), 8, std::nullopt);
    case Xrgb8888: return v8_true_colour(false, keyed(encoding), 32, std::nullopt);
    case Argb8888: return v8_true_colour(true, false, 32, std::nullopt);
    // Grey8 is indexed too here, with 256 palette entries, where LVGL 9 has L8.
    case Grey8: case Grey4: case Grey2: case Mono: return v8_indexed(info.grey_bits);
    case A8: case A4: case A2: case A1: return v8_alpha(info.alpha_bits);
    case I1: case I2: case I4: case I8: return v8_indexed(info.index_bits);
    default: return std::nullopt;
    }
}

std::string named(std::string_view option, const PixelFormatInfo& info) {
    return std::string(option) + " and --pixel-format " + std::string(info.name) + " cannot be combined: ";
}

// Writes the lowest byte first and drops what does not fit: 0x1234 in 2 bytes is 0x34, 0x12. No
// more than 4 bytes may be asked for, since the shift must stay below 32.
void append_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

}  // namespace

// Returns the message of the first check that fails, or nothing when the encoding fits. The
// missing format must be handled first because later checks dereference it.
std::optional<std::string> lvgl_refusal(const PixelEncoding& encoding, LvglVersion version, bool compressed,
                                        std::string_view option) {
    const PixelFormatInfo& info = encoding.info();
    const std::string lvgl = version == LvglVersion::V9 ? "LVGL 9" : "LVGL 8";
    const std::optional<LvglFormat> format = format_for(encoding, version);
    if (!format) {
        if (alpha_plane(encoding))
            return std::string(option) + " and --alpha a8 cannot be combined: " + lvgl +
                   " has no such image with an alpha plane (--pixel-format argb8565 keeps alpha there)";
        return named(option, info) + lvgl + " has no image of that colour format";
    }
    if (version == LvglVersion::V8 && compressed)
        return std::string(option) + " and --compress cannot be combined: LVGL 8 reads no compressed images";
    if (encoding.layout.scan == Scan::Pages)
        return std::string(option) + " and --scan pages cannot be combined: LVGL's images are stored row by row";
    if (info.below_a_byte() && encoding.layout.bit_order == BitOrder::Lsb)
        return std::string(option) + " and --bit-order lsb cannot be combined: LVGL puts the leftmost pixel in the high bits";
    if (info.takes(kTakesColourOrder)) {
        // The message names the order that was given, which is the opposite of the one needed.
        const ColourOrder needed = encoding.format == Rgb888 ? ColourOrder::Bgr : ColourOrder::Rgb;
        if (encoding.layout.colour_order != needed)
            return std::string(option) + " and --colour-order " + (needed == ColourOrder::Bgr ? "rgb" : "bgr") +
                   " cannot be combined: " + lvgl + "'s " + std::string(info.name) + " has one colour order";
    }
    // This tests whether swap has a value, not whether it is true: a format that records its byte
    // order accepts either one. Id 0x1B is LVGL 9's swapped RGB565, big-endian by definition.
    if (info.takes(kTakesByteOrder) && big(encoding) && !format->swap &&
        !(version == LvglVersion::V9 && format->id == 0x1B))
        return std::string(option) + " and --byte-order big cannot be combined: " + lvgl + "'s " +
               std::string(info.name) + " is stored little-endian";
    const bool chroma_keyed = version == LvglVersion::V8 && format->id == 6;
    // A key needs a palette or LVGL 8's chroma-keyed format, id 6; with neither, nothing in the
    // image could mark the keyed pixels.
    if (keyed(encoding) && !format->palette && !chroma_keyed)
        return std::string(option) + " and --alpha key cannot be combined with --pixel-format " + std::string(info.name) +
               ": " + lvgl + " keys no such image (--alpha a8, or a format with alpha, keeps transparency)";
    return std::nullopt;
}

LvglFormat lvgl_format(const PixelEncoding& encoding, LvglVersion version) {
    std::optional<LvglFormat> format = format_for(encoding, version);
    if (!format)
        throw Error("LVGL has no image of the colour format " + std::string(encoding.info().name));
    const TColor key = encoding.quantise.key;
    // TColor has red in its lowest byte and chroma_key has it in the third, so the outer bytes
    // trade places: 0x332211 becomes 0x112233. The key's alpha is dropped.
    format->chroma_key = (key & 0xFF) << 16 | (key & 0xFF00) | (key >> 16 & 0xFF);
    return *format;
}

// Gives four bytes for every entry the format has, however few colours are used, because the
// pixels start right after a full palette: 64 bytes for I4. A format without a palette gives no
// bytes.
std::vector<std::uint8_t> lvgl_palette(const LvglFormat& format, const Quantiser& quantiser, const PackLayout& layout) {
    std::vector<std::uint8_t> bytes;
    if (!format.palette)
        return bytes;
    const bool indexed = quantiser.format().kind == PixelKind::Indexed;
    const std::size_t used = quantiser.palette().colours.size();
    for (int i = 0; i < format.palette_entries; ++i) {
        // With invert, entry i takes the colour of the complemented code, so entry 3 of 16 shows
        // code 12.
        const auto code = std::uint32_t(layout.invert ? i ^ (format.palette_entries - 1) : i);
        // Only an indexed format can have codes past its last colour; those entries are filled
        // with zeros to keep the table's length.
        if (indexed && code >= used) {
            append_le(bytes, 0, 4);
            continue;
        }
        const TColor shown = quantiser.shown(code);
        // B, G, R, A: the little-endian word 0xAARRGGBB.
        bytes.insert(bytes.end(), {std::uint8_t(shown >> 16), std::uint8_t(shown >> 8), std::uint8_t(shown),
                                   std::uint8_t(shown >> 24)});
    }
    return bytes;
}

// A control byte below 0x80 is a count followed by one block to repeat; with 0x80 set, its low
// seven bits count the literal blocks that follow. With one-byte blocks, 5 5 5 5 7 8 packs to 04
// 05 82 07 08. Bytes beyond the last whole block are left out, which is why lvgl_image pads first.
std::vector<std::uint8_t> lvgl_rle_pack(std::span<const std::uint8_t> bytes, int block) {
    const auto size = std::size_t(block);
    const std::size_t blocks = bytes.size() / size;
    auto same = [&](std::size_t a, std::size_t b) {
        return std::equal(bytes.begin() + std::ptrdiff_t(a * size), bytes.begin() + std::ptrdiff_t((a + 1) * size),
                          bytes.begin() + std::ptrdiff_t(b * size));
    };
    // Blocks repeated this often become a run; shorter repeats stay among the literals.
    constexpr std::size_t kRun = 3, kMost = 127;
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (at < blocks) {
        std::size_t run = 1;
        // The count has seven bits, so a longer run is split: 300 equal blocks become runs of 127,
        // 127 and 46.
        while (at + run < blocks && run < kMost && same(at, at + run))
            ++run;
        if (run >= kRun) {
            out.push_back(std::uint8_t(run));
            out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at * size), bytes.begin() + std::ptrdiff_t((at + 1) * size));
            at += run;
            continue;
        }
        // Literals up to the next run worth its control byte.
        std::size_t count = 0;
        // The first pass cannot break, since a run of three at this position would have been taken
        // above. At least one literal is therefore written and the outer loop moves on.
        while (at + count < blocks && count < kMost) {
            std::size_t ahead = 1;
            while (at + count + ahead < blocks && ahead < kRun && same(at + count, at + count + ahead))
                ++ahead;
            if (ahead >= kRun)
                break;
            ++count;
        }
        out.push_back(std::uint8_t(0x80 | count));
        out.insert(out.end(), bytes.begin() + std::ptrdiff_t(at * size), bytes.begin() + std::ptrdiff_t((at + count) * size));
        at += count;
    }
    return out;
}

LvglImage lvgl_image(const LvglFormat& format, const FrameShape& shape, std::span<const std::uint8_t> palette,
                     std::span<const std::uint8_t> frame, LvglCompression compression) {
    const bool v8 = format.version == LvglVersion::V8;
    // LVGL 8 keeps width and height in 11 bits each, LVGL 9 in 16.
    const int largest = v8 ? 2047 : 65535;
    if (shape.width > largest || shape.height > largest)
        throw Error(std::string(v8 ? "LVGL 8" : "LVGL 9") + " images are at most " + std::to_string(largest) + " x " +
                    std::to_string(largest) + " pixels, not " + std::to_string(shape.width) + " x " +
                    std::to_string(shape.height));
    LvglImage image{format, shape.width, shape.height, std::uint32_t(shape.planes.front().row_bytes), compression, {}};
    // The palette must come before the pixels, and both are compressed as one stream.
    std::vector<std::uint8_t> data(palette.begin(), palette.end());
    data.insert(data.end(), frame.begin(), frame.end());
    if (compression == LvglCompression::None) {
        image.data = std::move(data);
        return image;
    }
    // RLE counts whole pixels: the data is padded to a whole one, and unpacks to that.
    if (compression == LvglCompression::Rle)
        data.resize((data.size() + std::size_t(format.block) - 1) / std::size_t(format.block) * std::size_t(format.block));
    // The data includes its padding from here on, so the unpacked size below counts it: a 3 x 1
    // RGB565A8 image has 6 + 3 = 9 bytes and is padded to 10 for RLE.
    const std::vector<std::uint8_t> packed =
        compression == LvglCompression::Rle ? lvgl_rle_pack(data, format.block) : lz4_pack(data);
    // Compressed data starts with 12 bytes of its own: the method, the packed size and the
    // unpacked size. Uncompressed data has no such prefix.
    append_le(image.data, std::uint32_t(compression), 4);
    append_le(image.data, std::uint32_t(packed.size()), 4);
    append_le(image.data, std::uint32_t(data.size()), 4);
    image.data.insert(image.data.end(), packed.begin(), packed.end());
    return image;
}

// Writes LVGL 9's header whatever the format's version, so the image must have been made for LVGL
// 9.
std::vector<std::uint8_t> lvgl_bin(const LvglImage& image) {
    std::vector<std::uint8_t> out;
    out.push_back(0x19);  // LV_IMAGE_HEADER_MAGIC
    out.push_back(image.format.id);
    append_le(out, image.compression == LvglCompression::None ? 0 : 0x08, 2);  // LV_IMAGE_FLAGS_COMPRESSED
    append_le(out, std::uint32_t(image.width), 2);
    append_le(out, std::uint32_t(image.height), 2);
    append_le(out, image.stride, 2);
    // Reserved bytes that complete the 12-byte header; the image data has to start right after
    // them.
    append_le(out, 0, 2);
    out.insert(out.end(), image.data.begin(), image.data.end());
    return out;
}

}  // namespace velmora
