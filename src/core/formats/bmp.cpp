#include "core/formats/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

enum Compression : std::uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitfields = 3,  // Huffman 1D in a 64-byte OS/2 header
    kJpeg = 4,       // RLE24 in a 64-byte OS/2 header
    kPng = 5,
    kAlphaBitfields = 6,
};

// One colour channel of a BITFIELDS pixel: its bits and how to scale them to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;  // mask >> shift

    static Channel of(std::uint32_t mask) {
        Channel c;
        c.mask = mask;
        if (mask) {
            c.shift = std::countr_zero(mask);
            c.max = mask >> c.shift;
        }
        return c;
    }
    std::uint8_t scale(std::uint32_t value) const {
        if (max == 0)
            return 0;
        std::uint32_t v = (value & mask) >> shift;
        if (max == 255)
            return std::uint8_t(v);
        return std::uint8_t((std::uint64_t(v) * 255 + max / 2) / max);
    }
};

struct DibHeader {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // as stored: negative for top-down
    int bits_per_pixel = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colors_used = 0;
    bool core = false;  // 12-byte header: 3-byte palette entries, no colours-used field
    std::array<std::uint32_t, 4> masks{};  // red, green, blue, alpha
    bool has_masks = false;

    bool top_down() const { return height < 0; }
    std::int64_t rows() const { return std::abs(height); }
    bool uses_bitfields() const { return compression == kBitfields || compression == kAlphaBitfields; }
    std::size_t palette_entry_size() const { return core ? 3 : 4; }
};

// The fields of the DIB header at the cursor, for every header size we know; leaves the
// cursor at the header's end.
DibHeader read_header_fields(ByteCursor& in) {
    DibHeader h;
    const std::size_t start = in.position();
    h.size = in.u32le();
    switch (h.size) {
        case 12:
            h.core = true;
            h.width = in.u16le();
            h.height = in.u16le();
            in.skip(2);  // planes
            h.bits_per_pixel = in.u16le();
            break;
        case 16:  // OS/2 2.x header cut after the bit count; the rest defaults to 0
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            h.width = in.i32le();
            h.height = in.i32le();
            in.skip(2);  // planes: not checked, readers commonly ignore it
            h.bits_per_pixel = in.u16le();
            if (h.size == 16)
                break;
            h.compression = in.u32le();
            in.skip(12);  // image size (recomputed), resolution
            h.colors_used = in.u32le();
            in.skip(4);  // important colours
            if (h.size >= 52 && h.size != 64) {
                for (int i = 0; i < 3; ++i)
                    h.masks[std::size_t(i)] = in.u32le();
                if (h.size >= 56)
                    h.masks[3] = in.u32le();
                h.has_masks = true;
            }
            break;
        default:
            throw Error("Unsupported bitmap header size: " + std::to_string(h.size) + " bytes");
    }
    in.seek(start + h.size);
    return h;
}

// Refuses what we do not decode and what no valid file holds.
void check_header(const DibHeader& h) {
    if (h.size == 64 && (h.compression == kBitfields || h.compression == kJpeg))
        throw Error("Unsupported bitmap compression (OS/2 Huffman or RLE24)");
    if (h.compression == kJpeg || h.compression == kPng)
        throw Error("Unsupported bitmap compression (embedded JPEG or PNG)");
    if (h.compression > kAlphaBitfields)
        throw Error("Unsupported bitmap compression: " + std::to_string(h.compression));

    switch (h.bits_per_pixel) {
        case 1: case 2: case 4: case 8: case 16: case 24: case 32:
            break;
        default:
            throw Error("Unsupported bitmap bit count: " + std::to_string(h.bits_per_pixel));
    }
    if ((h.compression == kRle8 && h.bits_per_pixel != 8) || (h.compression == kRle4 && h.bits_per_pixel != 4))
        throw Error("Invalid bitmap: RLE compression does not match the bit count");
    if (h.uses_bitfields() && h.bits_per_pixel != 16 && h.bits_per_pixel != 32)
        throw Error("Invalid bitmap: bit fields need 16 or 32 bits per pixel");
    if ((h.compression == kRle8 || h.compression == kRle4) && h.top_down())
        throw Error("Invalid bitmap: a compressed bitmap cannot be top-down");
    if (h.width <= 0 || h.height == 0)
        throw Error("Invalid bitmap size: " + std::to_string(h.width) + " x " + std::to_string(h.height));
}

// The channel masks: after a 40-byte header for BITFIELDS, the fixed layouts for plain
// 16- and 32-bit pixels; masks that overlap or have gaps are refused.
void settle_masks(ByteCursor& in, DibHeader& h) {
    if (h.uses_bitfields() && h.size == 40) {
        for (int i = 0; i < 3; ++i)
            h.masks[std::size_t(i)] = in.u32le();
        if (h.compression == kAlphaBitfields)
            h.masks[3] = in.u32le();
        h.has_masks = true;
    }
    if (!h.uses_bitfields()) {
        // Masks in a V4/V5 header do not apply to BI_RGB pixels: the fixed layouts hold,
        // in which the fourth byte of a 32-bit pixel is unused.
        if (h.bits_per_pixel == 16)
            h.masks = {0x7C00, 0x03E0, 0x001F, 0};
        else if (h.bits_per_pixel == 32)
            h.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    } else {
        const std::uint64_t limit = h.bits_per_pixel == 32 ? 0xFFFFFFFFull : 0xFFFFull;
        std::uint32_t seen = 0;
        for (std::uint32_t mask : h.masks) {
            const std::uint32_t low = mask ? (mask >> std::countr_zero(mask)) : 0;
            const bool contiguous = (low & (low + 1)) == 0;
            if (mask > limit || !contiguous || (seen & mask))
                throw Error("Invalid bitmap bit fields");
            seen |= mask;
        }
    }
}

// Reads the DIB header at the cursor and any BITFIELDS masks that follow it; leaves the
// cursor where the palette starts.
DibHeader read_dib_header(ByteCursor& in) {
    DibHeader h = read_header_fields(in);
    check_header(h);
    settle_masks(in, h);
    return h;
}

// The colours that palette indices select; indices past the file's palette are black.
using Palette = std::array<std::uint32_t, 256>;

Palette read_palette(ByteCursor& in, const DibHeader& h, std::size_t entries) {
    Palette palette;
    palette.fill(rgba(0, 0, 0));
    const std::size_t used = std::min<std::size_t>(entries, std::size_t(1) << h.bits_per_pixel);
    for (std::size_t i = 0; i < entries; ++i) {
        auto e = in.bytes(h.palette_entry_size());
        if (i < used)
            palette[i] = rgba(e[2], e[1], e[0]);
    }
    return palette;
}

std::size_t implied_palette_size(const DibHeader& h) {
    if (h.colors_used)
        return h.colors_used;
    return h.bits_per_pixel <= 8 ? std::size_t(1) << h.bits_per_pixel : 0;
}

std::size_t row_stride(std::int64_t width, int bits_per_pixel) {
    return checked_mul(checked_add(checked_mul(std::size_t(width), std::size_t(bits_per_pixel)), 31) / 32, 4);
}

// Turns the stored rows of an uncompressed DIB into pixels, one row at a time.
class RowConverter {
public:
    RowConverter(const DibHeader& h, const Palette& palette)
        : h_(h),
          palette_(palette),
          red_(Channel::of(h.masks[0])),
          green_(Channel::of(h.masks[1])),
          blue_(Channel::of(h.masks[2])),
          alpha_(Channel::of(h.masks[3])),
          plain32_(h.bits_per_pixel == 32 && h.masks[0] == 0xFF0000 && h.masks[1] == 0xFF00 &&
                   h.masks[2] == 0xFF && h.masks[3] == 0) {}

    void convert(const std::uint8_t* src, std::uint32_t* dst, std::size_t width) const {
        switch (h_.bits_per_pixel) {
            case 1: case 2: case 4: {
                const int bpp = h_.bits_per_pixel;
                const int per_byte = 8 / bpp;
                const unsigned value_mask = (1u << bpp) - 1;
                for (std::size_t x = 0; x < width; ++x) {
                    const int shift = 8 - bpp * (int(x % std::size_t(per_byte)) + 1);
                    dst[x] = palette_[(src[x / std::size_t(per_byte)] >> shift) & value_mask];
                }
                break;
            }
            case 8:
                for (std::size_t x = 0; x < width; ++x)
                    dst[x] = palette_[src[x]];
                break;
            case 24:
                for (std::size_t x = 0; x < width; ++x, src += 3)
                    dst[x] = rgba(src[2], src[1], src[0]);
                break;
            case 16:
                for (std::size_t x = 0; x < width; ++x, src += 2) {
                    const std::uint32_t v = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8);
                    dst[x] = pixel_of(v);
                }
                break;
            case 32:
                if (plain32_) {
                    for (std::size_t x = 0; x < width; ++x, src += 4)
                        dst[x] = rgba(src[2], src[1], src[0]);
                    break;
                }
                for (std::size_t x = 0; x < width; ++x, src += 4) {
                    const std::uint32_t v = std::uint32_t(src[0]) | (std::uint32_t(src[1]) << 8) |
                                            (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[3]) << 24);
                    dst[x] = pixel_of(v);
                }
                break;
        }
    }

private:
    std::uint32_t pixel_of(std::uint32_t v) const {
        return rgba(red_.scale(v), green_.scale(v), blue_.scale(v), h_.masks[3] ? alpha_.scale(v) : 0xFF);
    }

    const DibHeader& h_;
    const Palette& palette_;
    Channel red_, green_, blue_, alpha_;
    bool plain32_;
};

// The stored rows of an uncompressed DIB of `rows` rows (an icon's DIB height also counts
// its mask), after checking that the whole raster is in the file; only the last row's
// padding may be missing.
class StoredRows {
public:
    StoredRows(ByteCursor pixels, const DibHeader& h, std::int64_t rows, const Limits& limits)
        : pixels_(pixels), h_(h), rows_(std::size_t(rows)) {
        check_picture_size(h.width, rows, limits);
        width_ = std::size_t(h.width);
        stride_ = row_stride(h.width, h.bits_per_pixel);
        row_bytes_ = (width_ * std::size_t(h.bits_per_pixel) + 7) / 8;
        if (pixels.remaining() < checked_add(checked_mul(stride_, rows_ - 1), row_bytes_))
            throw Error(kStreamReadError);
    }
    std::size_t count() const { return rows_; }
    std::size_t width() const { return width_; }
    // The picture row (counted from the top) that stored row r holds.
    int picture_row(std::size_t r) const { return int(h_.top_down() ? r : rows_ - 1 - r); }
    // Stored row r, valid until the next row is read.
    const std::uint8_t* operator[](std::size_t r) {
        pixels_.seek(r * stride_);
        return pixels_.bytes(row_bytes_).data();
    }

private:
    ByteCursor pixels_;
    const DibHeader& h_;
    std::size_t rows_, width_ = 0, stride_ = 0, row_bytes_ = 0;
};

// RLE8 and RLE4 (bottom-up only). Runs past the end of a row are clipped, and so is a
// delta or line that leaves the picture; pixels the stream never sets stay black. Rows
// are handed over as the stream leaves them, so only one is held.
void decode_rle(ByteCursor in, const DibHeader& h, const Palette& palette, ImageSink& sink) {
    const bool four = h.compression == kRle4;
    const std::int64_t width = h.width, rows = h.rows();
    std::vector<std::uint32_t> line(std::size_t(width), rgba(0, 0, 0));
    std::int64_t x = 0, row = 0;  // row counts from the bottom
    bool touched = false;
    auto put = [&](unsigned index) {
        if (x < width) {
            line[std::size_t(x)] = palette[index];
            touched = true;
        }
        ++x;
    };
    auto leave_row = [&]() {
        if (touched && row < rows) {
            sink.row(int(rows - 1 - row), line.data());
            std::fill(line.begin(), line.end(), rgba(0, 0, 0));
        }
        touched = false;
    };
    while (row < rows) {
        const unsigned count = in.u8();
        const unsigned value = in.u8();
        if (count > 0) {
            for (unsigned i = 0; i < count && x < width; ++i)
                put(four ? ((i & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        switch (value) {
            case 0:  // end of line
                leave_row();
                x = 0;
                ++row;
                break;
            case 1:  // end of bitmap
                leave_row();
                return;
            case 2: {  // delta
                x += in.u8();
                const unsigned down = in.u8();
                if (down > 0)
                    leave_row();
                row += down;
                break;
            }
            default: {  // absolute run of `value` pixels, padded to 16 bits
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                auto run = in.bytes(bytes);
                for (unsigned i = 0; i < value; ++i) {
                    const unsigned b = run[four ? i / 2 : i];
                    put(four ? ((i & 1) ? b & 0x0F : b >> 4) : b);
                }
                if (bytes & 1)
                    in.skip(1);
                break;
            }
        }
    }
}

// Whether any pixel of a 32-bit icon image has a non-zero alpha value.
bool any_alpha(StoredRows& rows, const RowConverter& converter, std::vector<std::uint32_t>& line) {
    for (std::size_t r = 0; r < rows.count(); ++r) {
        converter.convert(rows[r], line.data(), rows.width());
        if (std::any_of(line.begin(), line.end(), [](std::uint32_t p) { return (p >> 24) != 0; }))
            return true;
    }
    return false;
}

}  // namespace

void check_bmp(const ByteSource& file) {
    constexpr std::array<std::uint8_t, 2> kSignature = {'B', 'M'};
    if (!ByteCursor(file).starts_with(kSignature))
        throw Error(kWrongImageFormat);
}

void decode_bmp(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    ByteCursor in(file);
    in.skip(10);  // signature, file size, two reserved words (hotspot in OS/2 files)
    const std::uint32_t data_offset = in.u32le();
    const DibHeader h = read_dib_header(in);
    check_picture_size(h.width, h.rows(), limits);

    const std::size_t palette_start = in.position();
    if (data_offset != 0 && data_offset < palette_start)
        throw Error("Invalid bitmap: pixel data offset " + std::to_string(data_offset) + " inside the headers");

    Palette palette{};
    if (h.bits_per_pixel <= 8) {
        std::size_t entries = implied_palette_size(h);
        const std::size_t room =
            (data_offset != 0 ? std::min<std::size_t>(data_offset, in.size()) - palette_start : in.remaining()) /
            h.palette_entry_size();
        if (entries > room) {
            // A core header cannot state its palette size: it is whatever fits before the
            // pixels. A stated count that does not fit is an error.
            if (h.colors_used)
                throw Error("Invalid bitmap palette: " + std::to_string(h.colors_used) + " colours");
            entries = room;
        }
        palette = read_palette(in, h, entries);
    } else if (data_offset == 0) {
        in.skip(checked_mul(h.colors_used, 4));
    }
    const std::size_t pixel_start = data_offset != 0 ? data_offset : in.position();
    if (pixel_start > in.size())
        throw Error(kStreamReadError);
    const ByteCursor pixels = in.slice(pixel_start, in.size() - pixel_start);

    if (h.compression == kRle8 || h.compression == kRle4) {
        sink.begin({int(h.width), int(h.rows()), false, h.bits_per_pixel});
        decode_rle(pixels, h, palette, sink);
        sink.end();
        return;
    }
    StoredRows rows(pixels, h, h.rows(), limits);
    const RowConverter converter(h, palette);
    sink.begin({int(h.width), int(h.rows()), h.masks[3] != 0, h.bits_per_pixel});
    std::vector<std::uint32_t> line(rows.width());
    for (std::size_t r = 0; r < rows.count(); ++r) {
        converter.convert(rows[r], line.data(), rows.width());
        sink.row(rows.picture_row(r), line.data());
    }
    sink.end();
}

void decode_icon_dib(const ByteSource& dib, const Limits& limits, ImageSink& sink) {
    ByteCursor in(dib);
    DibHeader h = read_dib_header(in);
    if (h.compression != kRgb && !h.uses_bitfields())
        throw Error("Unsupported icon image compression: " + std::to_string(h.compression));
    const std::int64_t image_rows = h.rows() / 2;
    if (image_rows == 0)
        throw Error("Invalid icon image size: " + std::to_string(h.width) + " x " + std::to_string(image_rows));
    check_picture_size(h.width, image_rows, limits);

    Palette palette{};
    if (h.bits_per_pixel <= 8)
        palette = read_palette(in, h, implied_palette_size(h));
    else
        in.skip(checked_mul(h.colors_used, 4));

    // In an icon the fourth byte of a BI_RGB 32-bit pixel is alpha.
    if (h.bits_per_pixel == 32 && !h.uses_bitfields())
        h.masks[3] = 0xFF000000u;
    StoredRows rows(in.rest(), h, image_rows, limits);
    const RowConverter converter(h, palette);
    in.skip(std::min(checked_mul(row_stride(h.width, h.bits_per_pixel), rows.count()), in.remaining()));
    std::vector<std::uint32_t> line(rows.width());

    // With alpha the AND mask is ignored (and may even be missing), as Windows draws such
    // icons; with all alpha 0 the image is opaque and the AND mask decides.
    const bool alpha = h.masks[3] != 0 && any_alpha(rows, converter, line);
    const std::size_t mask_stride = row_stride(h.width, 1);
    ByteCursor mask;
    if (!alpha)
        mask = in.slice(in.position(), checked_mul(mask_stride, rows.count()));
    std::vector<std::uint8_t> transparent(alpha ? 0 : rows.width());

    sink.begin({int(h.width), int(image_rows), alpha, h.bits_per_pixel});
    for (std::size_t r = 0; r < rows.count(); ++r) {
        converter.convert(rows[r], line.data(), rows.width());
        if (alpha) {
            sink.row(rows.picture_row(r), line.data());
            continue;
        }
        for (auto& p : line)
            p |= 0xFF000000u;
        mask.seek(r * mask_stride);
        auto bits = mask.bytes(mask_stride);
        for (std::size_t x = 0; x < transparent.size(); ++x)
            transparent[x] = (bits[x / 8] >> (7 - x % 8)) & 1;
        sink.row(rows.picture_row(r), line.data(), transparent.data());
    }
    sink.end();
}

}  // namespace velmora
