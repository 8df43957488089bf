#include "core/formats/pnm.h"

#include <span>
#include <string>
#include <vector>

#include "core/ascii.h"
#include "core/byte_cursor.h"
#include "core/error.h"

namespace velmora {
namespace {

constexpr std::uint32_t kMaxHeaderNumber = 0x7FFFFFFF;
constexpr std::uint32_t kMaxMaxval = 65535;

bool is_pnm_space(std::uint8_t byte) { return is_ascii_space(char(byte)); }

bool is_digit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

// Skips whitespace and comments ('#' to the end of the line) up to the next other byte
// or the end of the data.
void skip_space_and_comments(ByteCursor& cursor) {
    while (!cursor.at_end()) {
        const std::uint8_t byte = cursor.peek_u8();
        if (byte == '#') {
            while (!cursor.at_end() && cursor.peek_u8() != '\n' && cursor.peek_u8() != '\r')
                cursor.u8();
        } else if (is_pnm_space(byte)) {
            cursor.u8();
        } else {
            return;
        }
    }
}

// Consumes a run of decimal digits. False when there is none or the value exceeds `max`.
bool read_number(ByteCursor& cursor, std::uint32_t max, std::uint32_t& value) {
    if (cursor.at_end() || !is_digit(cursor.peek_u8()))
        return false;
    std::uint64_t result = 0;
    while (!cursor.at_end() && is_digit(cursor.peek_u8())) {
        result = result * 10 + (cursor.u8() - '0');
        if (result > max)
            return false;
    }
    value = std::uint32_t(result);
    return true;
}

struct PnmHeader {
    char subtype = 0;  // '1' to '6'
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxval = 1;  // 1 for the bitmap subtypes
    std::size_t raster_offset = 0;
    bool ended_with_cr = false;  // the byte that ended the header was CR

    bool plain() const { return subtype <= '3'; }
    int channels() const { return subtype == '3' || subtype == '6' ? 3 : 1; }
    bool bitmap() const { return subtype == '1' || subtype == '4'; }
};

// Reads the header up to the first raster byte, making the four content checks in
// their order. Anything in the numbers that cannot be read as a number above 0 counts
// as invalid header data.
PnmHeader parse_header(const ByteSource& file) {
    ByteCursor cursor(file);
    if (file.size() == 0 || cursor.u8() != 'P')
        throw Error("Not a valid PNM image.");
    const std::uint8_t subtype = cursor.u8();  // "Stream read error" when missing
    if (subtype < '1' || subtype > '6')
        throw Error("Unknown PNM subtype : " + std::string(1, char(subtype)));

    PnmHeader header;
    header.subtype = char(subtype);
    const auto field = [&cursor](std::uint32_t& value) {
        skip_space_and_comments(cursor);
        if (!read_number(cursor, kMaxHeaderNumber, value) || value == 0)
            throw Error("Invalid PNM header data");
    };
    field(header.width);
    field(header.height);
    if (!header.bitmap())
        field(header.maxval);

    // One whitespace byte ends the last number, and a raw raster starts right after it.
    // A comment there counts as that byte, up to and including its line end.
    if (cursor.at_end())
        throw Error("Invalid PNM header data");
    const std::uint8_t last = cursor.u8();
    if (last == '#') {
        while (!cursor.at_end()) {
            const std::uint8_t byte = cursor.u8();
            if (byte == '\n' || byte == '\r')
                break;
        }
    } else if (!is_pnm_space(last)) {
        throw Error("Invalid PNM header data");
    }
    header.ended_with_cr = last == '\r';
    header.raster_offset = cursor.position();
    return header;
}

// Maps every sample value 0..maxval to 0..255, rounding to the nearest: the two common
// maximum values by arithmetic, any other through a table of every value.
class SampleScale {
public:
    explicit SampleScale(std::uint32_t maxval) : maxval_(maxval) {
        if (maxval == 255 || maxval == 65535)
            return;
        table_.resize(std::size_t(maxval) + 1);
        for (std::uint32_t v = 0; v <= maxval; ++v)
            table_[v] = std::uint8_t((std::uint64_t(v) * 255 + maxval / 2) / maxval);
    }
    std::uint8_t operator()(std::uint32_t value) const {
        if (maxval_ == 255)
            return std::uint8_t(value);
        if (maxval_ == 65535)
            return std::uint8_t((value * 255 + 65535 / 2) / 65535);
        return table_[value];
    }

private:
    std::uint32_t maxval_;
    std::vector<std::uint8_t> table_;
};

// Reads the samples of a plain (text) raster.
class PlainSamples {
public:
    PlainSamples(ByteCursor cursor, std::uint32_t maxval) : cursor_(cursor), maxval_(maxval) {}

    // The next number of a P2 or P3 raster.
    std::uint32_t number() {
        skip_to_sample();
        if (!is_digit(cursor_.peek_u8()))
            throw Error("Invalid PNM raster data");
        std::uint32_t value = 0;
        while (!cursor_.at_end() && is_digit(cursor_.peek_u8())) {
            value = value * 10 + (cursor_.u8() - '0');
            if (value > maxval_)
                throw Error("PNM sample above the maximum value");
        }
        return value;
    }

    // The next bit of a P1 raster: one digit, with or without whitespace around it.
    bool bit() {
        skip_to_sample();
        const std::uint8_t digit = cursor_.u8();
        if (digit != '0' && digit != '1')
            throw Error("Invalid PNM raster data");
        return digit == '1';
    }

private:
    void skip_to_sample() {
        skip_space_and_comments(cursor_);
        if (cursor_.at_end())
            throw Error(kStreamReadError);
    }

    ByteCursor cursor_;
    std::uint32_t maxval_;
};

// The least number of bytes the raster can take, checked before decoding starts.
std::size_t least_raster_bytes(const PnmHeader& header) {
    const std::size_t width = header.width;
    const std::size_t samples = checked_mul(checked_mul(width, header.height), std::size_t(header.channels()));
    if (header.subtype == '4')
        return checked_mul((width + 7) / 8, header.height);
    if (header.plain())
        return header.bitmap() ? samples : checked_mul(samples, 2) - 1;
    return checked_mul(samples, header.maxval > 255 ? 2 : 1);
}

// P1 and P4: a 1 is black.
void decode_bitmap_rows(const PnmHeader& header, ByteCursor& raster, ImageSink& sink) {
    std::vector<std::uint32_t> row(header.width);
    PlainSamples plain(raster, 1);
    for (std::size_t y = 0; y < header.height; ++y) {
        std::uint8_t bits = 0;
        for (std::size_t x = 0; x < row.size(); ++x) {
            bool black = false;
            if (header.plain()) {
                black = plain.bit();
            } else {
                if (x % 8 == 0)
                    bits = raster.u8();
                black = (bits << (x % 8)) & 0x80;
            }
            row[x] = black ? rgba(0, 0, 0) : rgba(255, 255, 255);
        }
        sink.row(int(y), row.data());
    }
}

// P2, P3, P5 and P6: grey or RGB samples scaled from the maximum value to 8 bits. A raw
// raster is taken a row at a time.
void decode_sample_rows(const PnmHeader& header, ByteCursor& raster, ImageSink& sink) {
    std::vector<std::uint32_t> row(header.width);
    const SampleScale scale(header.maxval);
    const bool wide = header.maxval > 255;
    const std::size_t samples_per_row = row.size() * std::size_t(header.channels());
    PlainSamples plain(raster, header.maxval);
    std::span<const std::uint8_t> raw;
    const auto raw_sample = [&](std::size_t i) -> std::uint8_t {
        const std::uint32_t value = wide ? std::uint32_t(raw[2 * i] << 8 | raw[2 * i + 1]) : raw[i];
        if (value > header.maxval)
            throw Error("PNM sample above the maximum value");
        return scale(value);
    };
    for (std::size_t y = 0; y < header.height; ++y) {
        if (header.plain()) {
            for (auto& pixel : row) {
                if (header.channels() == 1) {
                    const std::uint8_t grey = scale(plain.number());
                    pixel = rgba(grey, grey, grey);
                } else {
                    const std::uint8_t red = scale(plain.number());
                    const std::uint8_t green = scale(plain.number());
                    const std::uint8_t blue = scale(plain.number());
                    pixel = rgba(red, green, blue);
                }
            }
        } else {
            raw = raster.bytes(samples_per_row * (wide ? 2 : 1));
            if (header.channels() == 1) {
                for (std::size_t x = 0; x < row.size(); ++x) {
                    const std::uint8_t grey = raw_sample(x);
                    row[x] = rgba(grey, grey, grey);
                }
            } else if (header.maxval == 255) {
                // The common case, taken plainly: a byte cannot exceed the maximum, and
                // needs no scaling.
                const std::uint8_t* samples = raw.data();
                for (std::size_t x = 0; x < row.size(); ++x, samples += 3)
                    row[x] = rgba(samples[0], samples[1], samples[2]);
            } else {
                for (std::size_t x = 0; x < row.size(); ++x)
                    row[x] = rgba(raw_sample(3 * x), raw_sample(3 * x + 1), raw_sample(3 * x + 2));
            }
        }
        sink.row(int(y), row.data());
    }
}

}  // namespace

void check_pnm(const ByteSource& file) { parse_header(file); }

void decode_pnm(const ByteSource& file, const Limits& limits, ImageSink& sink) {
    const PnmHeader header = parse_header(file);
    if (header.maxval > kMaxMaxval)
        throw Error("Unsupported PNM maximum value " + std::to_string(header.maxval) + " (at most 65535)");
    check_picture_size(header.width, header.height, limits);

    ByteCursor raster(file);
    raster.seek(header.raster_offset);
    const std::size_t raster_bytes = least_raster_bytes(header);
    // A header written with CR LF line ends: the LF belongs to the header when it is the
    // one byte the raster has too many.
    if (!header.plain() && header.ended_with_cr && raster.remaining() == checked_add(raster_bytes, 1) &&
        raster.peek_u8() == '\n')
        raster.skip(1);
    if (raster.remaining() < raster_bytes)
        throw Error(kStreamReadError);

    sink.begin({int(header.width), int(header.height), false,
                header.bitmap() ? 1 : header.channels() == 1 ? 8 : 24});
    if (header.bitmap())
        decode_bitmap_rows(header, raster, sink);
    else
        decode_sample_rows(header, raster, sink);
    sink.end();
}

}  // namespace velmora
