/*
 * Writes a PNG, animated or still, to a sink from front to back. The constructor writes the
 * signature and header chunks, each add() one frame, and finish() the end chunk, in that order. A
 * frame's rows are pulled from the caller, filtered and deflated into a buffer by deflate_rows,
 * and then framed by chunk(). The frame count goes out before any frame, so add() and finish()
 * hold the caller to it.
 */
#include "core/apng_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "core/error.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                           std::uint8_t(value)});
}

void put_u16be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
}

// Frees only what zlib allocated inside the stream; the z_stream itself is a member of Deflater.
struct DeflateEnd {
    void operator()(z_stream* stream) const { deflateEnd(stream); }
};

// Deflates what it is given into `out`, as compress2 at level 6 would deflate it all at once.
class Deflater {
public:
    explicit Deflater(std::vector<std::uint8_t>& out) : out_(out) {
        if (deflateInit(&stream_, 6) != Z_OK)
            throw Error("Unable to encode the PNG: out of memory");
        // Set only once deflateInit has succeeded, so a stream that failed to start is not ended.
        end_.reset(&stream_);
    }

    void add(std::span<const std::uint8_t> data, int flush = Z_NO_FLUSH) {
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = uInt(data.size());
        for (;;) {
            std::array<std::uint8_t, 16384> buffer;
            stream_.next_out = buffer.data();
            stream_.avail_out = uInt(buffer.size());
            const int status = deflate(&stream_, flush);
            if (status == Z_STREAM_ERROR)
                throw Error("Unable to encode the PNG: out of memory");
            out_.insert(out_.end(), buffer.data(), stream_.next_out);
            // Space left in the buffer means zlib has taken all the input, while a finish is done
            // only at the stream's end. Finishing with 40000 bytes to come takes three turns:
            // 16384, 16384 and 7232.
            if (flush == Z_FINISH ? status == Z_STREAM_END : stream_.avail_out != 0)
                return;
        }
    }

    void finish() { add({}, Z_FINISH); }

private:
    std::vector<std::uint8_t>& out_;
    z_stream stream_{};
    // Declared after stream_, so it is destroyed first, while the stream it ends still exists.
    std::unique_ptr<z_stream, DeflateEnd> end_;
};

}  // namespace

ApngWriter::ApngWriter(ByteSink& sink, const ApngLayout& layout)
    : sink_(sink), layout_(layout), animated_(!(layout.single_frame_as_still && layout.frames == 1)) {
    sink_.write(kPngSignature);
    std::vector<std::uint8_t> header;
    put_u32be(header, std::uint32_t(layout_.width));
    put_u32be(header, std::uint32_t(layout_.height));
    // Colour type 6 is RGB with alpha, 2 is RGB alone.
    header.insert(header.end(), {8, std::uint8_t(layout_.alpha ? 6 : 2), 0, 0, 0});  // 8 bits, deflate, no interlace
    chunk("IHDR", header);
    if (animated_) {
        std::vector<std::uint8_t> control;
        put_u32be(control, layout_.frames);
        put_u32be(control, layout_.plays);
        chunk("acTL", control);
    }
}

void ApngWriter::add(int delay_ms, const RowSource& rows) {
    add(delay_ms, {0, 0, layout_.width, layout_.height}, rows);
}

void ApngWriter::add(int delay_ms, const ApngRegion& region, const RowSource& rows) {
    if (added_ >= layout_.frames)
        throw Error("Unable to encode the PNG: more frames than announced");
    const bool whole =
        region.x == 0 && region.y == 0 && region.width == layout_.width && region.height == layout_.height;
    // Subtracting avoids the overflow that x + width could have: at x 60 in an image 100 wide, at
    // most 40 columns fit.
    if (region.x < 0 || region.y < 0 || region.width <= 0 || region.height <= 0 ||
        region.width > layout_.width - region.x || region.height > layout_.height - region.y)
        throw Error("Unable to encode the PNG: a frame's region lies outside the image");
    // The first frame becomes the IDAT image, which has to fill the size given in IHDR.
    if ((added_ == 0 || !animated_) && !whole)
        throw Error("Unable to encode the PNG: the first frame is not whole");
    if (animated_) {
        std::vector<std::uint8_t> control;
        // One count runs through the fcTL and fdAT chunks in file order, and IDAT takes no number:
        // three frames give fcTL 0, IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
        put_u32be(control, sequence_++);
        put_u32be(control, std::uint32_t(region.width));
        put_u32be(control, std::uint32_t(region.height));
        put_u32be(control, std::uint32_t(region.x));
        put_u32be(control, std::uint32_t(region.y));
        // Milliseconds while they fit in the 16-bit numerator, hundredths beyond.
        const auto delay = std::uint32_t(std::max(delay_ms, 0));
        if (delay <= 65535) {
            put_u16be(control, delay);
            put_u16be(control, 1000);
        } else {
            // Rounded to the nearest hundredth, so 70004 ms is written as 7000/100; the longest
            // delay is 655.35 s.
            put_u16be(control, std::min<std::uint32_t>((delay + 5) / 10, 65535));
            put_u16be(control, 100);
        }
        control.insert(control.end(), {0, 0});  // dispose: none; blend: source
        chunk("fcTL", control);
    }
    // Collected whole because a chunk's length comes before its data. An fdAT chunk starts with
    // its sequence number, then holds what an IDAT would.
    std::vector<std::uint8_t> data;
    if (added_ > 0)
        put_u32be(data, sequence_++);
    deflate_rows(region, rows, data);
    chunk(added_ == 0 ? "IDAT" : "fdAT", data);
    ++added_;
}

void ApngWriter::finish() {
    if (added_ != layout_.frames)
        throw Error("Unable to encode the PNG: " + std::to_string(added_) + " frames of " +
                    std::to_string(layout_.frames));
    chunk("IEND", {});
}

// Each row its filter byte and its filtered pixels, deflated as one stream.
void ApngWriter::deflate_rows(const ApngRegion& region, const RowSource& rows, std::vector<std::uint8_t>& out) const {
    const std::size_t row_bytes = std::size_t(region.width) * (layout_.alpha ? 4 : 3);
    // The row above starts as zeros, as PNG defines it for the first row, so each frame's region
    // is filtered without reference to the frame before.
    std::vector<std::uint8_t> above(row_bytes), row(row_bytes), filtered(row_bytes + 1);
    Deflater deflater(out);
    for (int y = 0; y < region.height; ++y) {
        rows(y, row);
        if (layout_.filter == PngRowFilter::Up) {
            filtered[0] = 2;
            for (std::size_t i = 0; i < row_bytes; ++i)
                filtered[i + 1] = std::uint8_t(row[i] - above[i]);
            // Keeps the unfiltered row for the next difference. `row` now holds older bytes, which
            // is why the source must fill all of it.
            above.swap(row);
        } else {
            filtered[0] = 0;
            std::copy(row.begin(), row.end(), filtered.begin() + 1);
        }
        deflater.add(filtered);
    }
    deflater.finish();
}

// Writes length, type, data and CRC. The length counts the data alone and the CRC covers type and
// data, hence the + 4 past the length: the 13 bytes of IHDR make a chunk of 25.
void ApngWriter::chunk(const char* type, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> head;
    put_u32be(head, std::uint32_t(data.size()));
    head.insert(head.end(), type, type + 4);
    uLong crc = crc32(0L, head.data() + 4, 4);
    if (!data.empty())  // crc32 takes a null pointer as asking for its initial value
        crc = crc32(crc, data.data(), uInt(data.size()));
    sink_.write(head);
    sink_.write(data);
    std::vector<std::uint8_t> tail;
    put_u32be(tail, std::uint32_t(crc));
    sink_.write(tail);
}

}  // namespace velmora
