/*
 * Decodes binary PNM pictures that follow one another in a stream, one for each decode_next(). A
 * header is parsed byte by byte from a refillable buffer, then rewritten in plain form in front of
 * the raster in picture_, and decode_pnm() draws that in-memory picture through the compositor.
 * Bytes read beyond one picture stay in the buffer for the next, so all reading goes through
 * fill().
 */
#include "core/animation/pnm_stream.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_source.h"
#include "core/error.h"
#include "core/formats/pnm.h"

namespace velmora {
namespace {

// The largest value a 32-bit int holds, so the casts of width and height to int keep their value.
constexpr std::uint32_t kMaxHeaderNumber = 0x7FFFFFFF;

class PnmStream final : public FrameSource {
public:
    PnmStream(StreamReader read, const Limits& limits) : read_(std::move(read)), limits_(limits) {}

    bool timed() const override { return false; }

protected:
    const Canvas& canvas_now() const override {
        static const Canvas kNone;
        return compositor_ ? compositor_->canvas() : kNone;
    }

    bool decode_next(int& delay_ms) override {
        delay_ms = 0;
        // As netpbm's tools read a stream: white space after a picture's raster is passed
        // over, before the next picture or the end; the first picture starts at once.
        if (frames() > 0) {
            while (fill() && is_space(buffer_[at_]))
                ++at_;
        }
        // The end of the stream is accepted only here, between pictures; once a picture has begun
        // it is an error.
        const std::optional<std::uint8_t> first = next_byte();
        if (!first) {
            if (frames() == 0)
                throw Error("The stream holds no picture");
            return false;
        }
        const std::optional<std::uint8_t> subtype = next_byte();
        if (*first != 'P' || !subtype || *subtype < '4' || *subtype > '6')
            throw Error("Not a binary PNM picture (P4, P5 or P6)");
        const std::uint32_t width = number();
        const std::uint32_t height = number();
        const std::uint32_t maxval = *subtype == '4' ? 1 : number();
        // Exactly one white-space byte is taken; a second one would already be raster data.
        const std::optional<std::uint8_t> separator = next_byte();
        if (!separator || !is_space(*separator))
            throw Error("Invalid PNM header data");
        if (width == 0 || height == 0 || maxval == 0 || maxval > 65535)
            throw Error("Invalid PNM header data");
        if (!compositor_ || compositor_->canvas().width != int(width) || compositor_->canvas().height != int(height)) {
            compositor_.reset();
            compositor_.emplace(width, height);
        }

        const std::size_t sample_bytes = maxval > 255 ? 2 : 1;
        // P4 rows are padded to whole bytes: 10 x 3 pixels take 2 x 3 = 6 bytes. A P6 picture of 2
        // x 2 with a maxval of 65535 takes 4 x 3 x 2 = 24.
        const std::size_t raster = *subtype == '4' ? checked_mul((std::size_t(width) + 7) / 8, height)
                                                   : checked_mul(checked_mul(std::size_t(width), height),
                                                                 (*subtype == '6' ? 3 : 1) * sample_bytes);
        // Only the parsed values are written back, so comments and the stream's own spacing do not
        // reach decode_pnm().
        const std::string header = std::string("P") + char(*subtype) + "\n" + std::to_string(width) + " " +
                                   std::to_string(height) + "\n" + (*subtype == '4' ? "" : std::to_string(maxval) + "\n");
        picture_.assign(header.begin(), header.end());
        picture_.resize(header.size() + raster);
        take(std::span(picture_).subspan(header.size()));

        compositor_->begin_frame({0, 0, int(width), int(height)}, Blend::Replace, Disposal::Keep);
        const MemorySource bytes(picture_);
        decode_pnm(bytes, limits_, *compositor_);
        return true;
    }

private:
    static bool is_space(std::uint8_t byte) {
        return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f';
    }

    // After true, buffer_[at_] can be read. It refills only once every buffered byte is used, as a
    // refill overwrites them; a read of 0 bytes counts as the end.
    bool fill() {
        if (at_ < buffered_)
            return true;
        buffer_.resize(std::size_t(1) << 16);
        buffered_ = read_(buffer_);
        at_ = 0;
        return buffered_ > 0;
    }

    std::optional<std::uint8_t> next_byte() {
        if (!fill())
            return std::nullopt;
        return buffer_[at_++];
    }

    // A header number after whitespace and comments.
    std::uint32_t number() {
        std::optional<std::uint8_t> byte = next_byte();
        for (;;) {
            if (!byte)
                throw Error(kStreamReadError);
            if (*byte == '#') {
                // Stops on the line end, which the next turn passes over as white space; a stream
                // that ends inside the comment leaves the byte empty and throws above.
                while (byte && *byte != '\n' && *byte != '\r')
                    byte = next_byte();
            } else if (is_space(*byte)) {
                byte = next_byte();
            } else {
                break;
            }
        }
        if (*byte < '0' || *byte > '9')
            throw Error("Invalid PNM header data");
        // 64 bits leave room for the digit that goes too far: 2147483648 is reached as 214748364 x
        // 10 + 8 and refused.
        std::uint64_t value = 0;
        for (;;) {
            value = value * 10 + (*byte - '0');
            if (value > kMaxHeaderNumber)
                throw Error("Invalid PNM header data");
            if (!fill())
                break;
            // The byte after the digits stays unread, since after the last number it must serve as
            // the separator.
            if (buffer_[at_] < '0' || buffer_[at_] > '9')
                break;
            byte = buffer_[at_++];
        }
        return std::uint32_t(value);
    }

    // A raster may span many refills: with 40,000 bytes buffered, a request for 100,000 takes
    // those first and the rest from later reads.
    void take(std::span<std::uint8_t> out) {
        while (!out.empty()) {
            if (!fill())
                throw Error(kStreamReadError);
            const std::size_t count = std::min(out.size(), buffered_ - at_);
            std::copy_n(buffer_.begin() + std::ptrdiff_t(at_), count, out.begin());
            at_ += count;
            out = out.subspan(count);
        }
    }

    StreamReader read_;
    Limits limits_;
    std::vector<std::uint8_t> buffer_;
    std::size_t buffered_ = 0, at_ = 0;
    std::vector<std::uint8_t> picture_;
    std::optional<Compositor> compositor_;
};

}  // namespace

std::unique_ptr<FrameSource> open_pnm_stream(StreamReader read, const Limits& limits) {
    return std::make_unique<PnmStream>(std::move(read), limits);
}

}  // namespace velmora
