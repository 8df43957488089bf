/*
 * Reads a WebP file chunk by chunk and gives its pictures as canvases. WebpFrames parses the RIFF
 * header and the first chunk when it is built, which settles whether decode_next walks the ANMF
 * chunks or hands the whole file to still() as one picture. Both ways copy the compressed bytes
 * with held(), decode them in decode() and pass the pixels row by row to the Compositor. They
 * share one cursor, so each chunk must be left at its padded end before the next header is read.
 * webp_exif_orientation walks the chunks with a cursor of its own.
 */
#include "core/animation/webp_frames.h"

#include <webp/decode.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/exif.h"

namespace velmora {
namespace {

// One frame's compressed data is held while it is decoded; more is refused.
constexpr std::size_t kMaxFrameBytes = std::size_t(8) << 20;

// Reached from check() only for a status other than VP8_STATUS_OK; the default takes the codes not
// listed, such as a suspended or aborted decode.
std::string_view status_text(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
        default: return "decoding failed";
    }
}

// Two statements, because the operands of | have no fixed order of evaluation and the low bytes
// must be read first: 34 12 01 gives 0x1234, then 0x011234.
std::uint32_t u24le(ByteCursor& cursor) {
    const std::uint32_t low = cursor.u16le();
    return low | std::uint32_t(cursor.u8()) << 16;
}

class WebpFrames final : public FrameSource {
public:
    WebpFrames(std::unique_ptr<ByteSource> file, const Limits& limits)
        : file_(std::move(file)), cursor_(*file_), limits_(limits) {
        if (!cursor_.starts_with(std::span(reinterpret_cast<const std::uint8_t*>("RIFF"), 4)))
            throw Error("WebP error: not a WebP file");
        cursor_.skip(4);
        const std::uint64_t riff_size = cursor_.u32le();
        if (cursor_.remaining() < 4 || std::string_view(reinterpret_cast<const char*>(cursor_.bytes(4).data()), 4) != "WEBP")
            throw Error("WebP error: not a WebP file");
        // The RIFF size leaves out the tag and the size field itself, 8 bytes: a size of 100 ends
        // at offset 108. In 64 bits the sum cannot wrap.
        end_ = 8 + riff_size;  // a file shorter than its RIFF size is truncated
        const std::size_t first = cursor_.position();
        const auto [type, length] = chunk_header();
        if (type == "VP8X") {
            if (length < 10)
                throw Error("WebP error: invalid extended header");
            const std::uint8_t flags = cursor_.u8();
            cursor_.skip(3);
            const std::uint32_t width = u24le(cursor_) + 1;
            const std::uint32_t height = u24le(cursor_) + 1;
            animated_ = (flags & 0x02) != 0;
            compositor_.emplace(width, height);
            cursor_.seek(first);
            skip_chunk(length);
        } else if (type != "VP8 " && type != "VP8L") {
            throw Error("WebP error: not a WebP file");
        }
        // Back to the first chunk, where decode_next starts; it passes over a VP8X chunk like any
        // other it has no use for.
        cursor_.seek(first);
    }

    std::uint32_t plays() const override { return plays_; }

protected:
    // A file without a VP8X chunk has no compositor until still() has read the picture's size, so
    // an empty canvas stands in before that.
    const Canvas& canvas_now() const override {
        static const Canvas kNone;
        return compositor_ ? compositor_->canvas() : kNone;
    }

    bool decode_next(int& delay_ms) override {
        if (!animated_)
            return still(delay_ms);
        // Only a VP8X chunk sets animated_, and it makes the compositor too, so compositor_ holds
        // a value throughout this loop.
        while (cursor_.position() < end_) {
            const auto [type, length] = chunk_header();
            if (type == "ANIM" && length >= 6) {
                // A background colour, never painted, then how often the clip plays, 0 for ever.
                const std::size_t chunk_end = cursor_.position() + length;
                cursor_.skip(4);
                // Until this chunk is met plays() gives 0, so the count can be relied on only
                // after frames have been read.
                plays_ = cursor_.u16le();
                cursor_.seek(chunk_end);
                skip_padding(length);
                continue;
            }
            if (type != "ANMF") {
                skip_chunk(length);
                continue;
            }
            // The frame header is five 3-byte numbers and a flag byte. A shorter chunk would make
            // length - 16 below wrap round to a huge size.
            if (length < 16)
                throw Error("WebP error: invalid frame chunk");
            const std::size_t chunk_end = cursor_.position() + length;
            FrameRect rect;
            // Offsets are stored halved, so a stored 3 is pixel 6 and a frame starts at even
            // coordinates.
            rect.x = std::int64_t(u24le(cursor_)) * 2;
            rect.y = std::int64_t(u24le(cursor_)) * 2;
            // Sizes are stored less one: 0 means 1 pixel, and the largest, 2^24, still fits an
            // int.
            rect.width = int(u24le(cursor_) + 1);
            rect.height = int(u24le(cursor_) + 1);
            delay_ms = int(u24le(cursor_));
            const std::uint8_t flags = cursor_.u8();
            check_picture_size(rect.width, rect.height, limits_);
            check_frame_fits(rect.width, rect.height);
            const auto data = held(length - 16);
            // A set blend bit means no blending. The frame must be begun before decode(), which
            // sends its rows to the compositor.
            compositor_->begin_frame(rect, (flags & 0x02) ? Blend::Replace : Blend::Over,
                                     (flags & 0x01) ? Disposal::Clear : Disposal::Keep);
            decode(data, rect.width, rect.height);
            cursor_.seek(chunk_end);
            skip_padding(length);
            return true;
        }
        if (frames() == 0)
            throw Error("WebP error: an animation of no frames");
        return false;
    }

private:
    struct ChunkHeader {
        std::string_view type;
        std::size_t length;
    };

    // Reads a chunk's tag and length and leaves the cursor at its data. The length must fit both
    // the RIFF size and the bytes the file really has. The returned type is a view of type_, so it
    // holds only until the next call.
    ChunkHeader chunk_header() {
        const auto type = cursor_.bytes(4);
        type_.assign(reinterpret_cast<const char*>(type.data()), 4);
        const std::size_t length = cursor_.u32le();
        if (cursor_.position() + length > end_ || length > cursor_.remaining())
            throw Error(kStreamReadError);
        return {type_, length};
    }
    // Chunks are padded to an even length, which the length field does not count: 5 bytes of data
    // take 6. A last chunk ending right at end_ may lack its pad byte.
    void skip_padding(std::size_t length) {
        if (length % 2 && cursor_.position() < end_)
            cursor_.skip(1);
    }
    void skip_chunk(std::size_t length) {
        cursor_.skip(length);
        skip_padding(length);
    }

    std::vector<std::uint8_t> held(std::size_t length) {
        // Checked before the vector is made, so a length stated in the file cannot claim more than
        // 8 MiB. For a still picture the bound applies to the whole file.
        if (length > kMaxFrameBytes)
            throw Error("WebP error: a frame of more than " + std::to_string(kMaxFrameBytes) + " bytes");
        std::vector<std::uint8_t> data(length);
        for (std::size_t at = 0; at < length;) {
            const auto piece = cursor_.bytes(std::min<std::size_t>(length - at, std::size_t(1) << 16));
            std::copy(piece.begin(), piece.end(), data.begin() + std::ptrdiff_t(at));
            at += piece.size();
        }
        return data;
    }

    // A still picture: the whole RIFF data decoded as one frame.
    bool still(int& delay_ms) {
        // A still gives one frame, so the second call reports the end.
        if (frames() > 0)
            return false;
        if (file_->size() < end_)
            throw Error(kStreamReadError);
        cursor_.seek(0);
        const auto data = held(end_);
        WebPBitstreamFeatures features{};
        check(WebPGetFeatures(data.data(), data.size(), &features));
        // With a VP8X chunk the canvas already has that chunk's size; a plain file's size comes
        // from its bitstream.
        if (!compositor_)
            compositor_.emplace(features.width, features.height);
        compositor_->begin_frame({0, 0, features.width, features.height}, Blend::Replace, Disposal::Keep);
        decode(data, features.width, features.height);
        delay_ms = kNoDelay;
        return true;
    }

    // A frame is decoded whole before it is composited, and libwebp holds a copy of a
    // lossless one: a frame of more pixels than any canvas may have (it reaches far outside
    // its own, which libwebp's demuxer would refuse outright) is refused before either is
    // made, so that a clip stays within the bound of its canvas.
    void check_frame_fits(int width, int height) const {
        // Multiplied in 64 bits: two sides of 2^24 make 2^48 pixels, too many for 32.
        if (std::uint64_t(width) * std::uint64_t(height) <= kMaxCanvasPixels)
            return;
        const Canvas& canvas = compositor_->canvas();
        throw Error("WebP error: a frame of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels on a canvas of " + std::to_string(canvas.width) + " x " + std::to_string(canvas.height) +
                    " (a frame has at most " + std::to_string(kMaxCanvasPixels) + " pixels)");
    }

    static void check(VP8StatusCode status) {
        if (status != VP8_STATUS_OK)
            throw Error("WebP error: " + std::string(status_text(status)));
    }

    void decode(const std::vector<std::uint8_t>& data, int width, int height) {
        WebPDecoderConfig config;
        if (!WebPInitDecoderConfig(&config))
            throw Error("WebP error: library version mismatch");
        check(WebPGetFeatures(data.data(), data.size(), &config.input));
        // The buffer and the row loop below go by the caller's size, so the bitstream must agree
        // with it before anything is decoded.
        if (config.input.width != width || config.input.height != height)
            throw Error("WebP error: the image's size differs from its frame's");
        decoded_.resize(checked_mul(checked_mul(std::size_t(width), std::size_t(height)), 4));
        config.output.colorspace = MODE_RGBA;
        // libwebp writes straight into decoded_ and does not free it. A 100 x 50 frame takes 20000
        // bytes with a stride of 400.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = decoded_.data();
        config.output.u.RGBA.stride = width * 4;
        config.output.u.RGBA.size = decoded_.size();
        const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
        // Freed before the status is checked, since check() throws on a failure and would skip it.
        WebPFreeDecBuffer(&config.output);
        check(status);
        row_.resize(std::size_t(width));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* bytes = &decoded_[std::size_t(y) * std::size_t(width) * 4];
            for (int x = 0; x < width; ++x, bytes += 4)
                row_[std::size_t(x)] = rgba(bytes[0], bytes[1], bytes[2], bytes[3]);
            compositor_->row(y, row_.data());
        }
        // Gives the pixels' memory back, so that it is not held between frames along with the
        // canvas.
        decoded_.clear();
        decoded_.shrink_to_fit();
    }

    // Declared before cursor_, which is built on it and must be destroyed first.
    std::unique_ptr<ByteSource> file_;
    ByteCursor cursor_;
    Limits limits_;
    std::uint64_t end_ = 0;
    bool animated_ = false;
    std::uint16_t plays_ = 0;
    std::string type_;
    std::optional<Compositor> compositor_;
    std::vector<std::uint8_t> decoded_;
    std::vector<std::uint32_t> row_;
};

// An EXIF chunk's first bytes hold its first directory, which holds the orientation.
constexpr std::size_t kExifBytesRead = std::size_t(64) << 10;

}  // namespace

int webp_exif_orientation(const ByteSource& file) {
    try {
        ByteCursor cursor(file);
        cursor.skip(4);  // "RIFF"
        // Bounded by the real size as well, so a RIFF size that is too large ends the walk at the
        // end of the file.
        const std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t(cursor.u32le()), cursor.size());
        cursor.skip(4);  // "WEBP"
        while (cursor.position() + 8 <= end) {
            const auto type = cursor.bytes(4);
            const bool exif = std::equal(type.begin(), type.end(), "EXIF");
            const std::size_t length = cursor.u32le();
            if (exif) {
                const auto data = cursor.bytes(std::min(length, kExifBytesRead));
                // Some writers keep the "Exif\0\0" of a JPEG segment before the TIFF header.
                const int orientation = exif_orientation(data);
                // The first EXIF chunk decides; later ones are not looked at.
                return orientation ? orientation : exif_orientation_of_app1(data);
            }
            cursor.skip(length + length % 2);
        }
    } catch (const Error&) {
    }
    return 0;
}

// The header is parsed here, so a file that is not WebP throws at once, while damage inside a
// frame shows only when that frame is asked for.
std::unique_ptr<FrameSource> open_webp_frames(std::unique_ptr<ByteSource> file, const Limits& limits) {
    return std::make_unique<WebpFrames>(std::move(file), limits);
}

}  // namespace velmora
