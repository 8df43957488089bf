/*
 * Cuts a PNG animation into standalone PNGs and has decode_png paint each one into a shared
 * Compositor. The constructor reads the chunks that come before the image data; each decode_next
 * call then takes one frame control chunk, gathers the data that follows it into a PieceSource and
 * decodes that. These steps all move the same cursor_, so each must leave it at the chunk where
 * the next one starts, and next_frame_control has to run before frame_png. Image data is not
 * collected in memory: a PieceSource keeps ranges of the file, plus the few bytes that differ from
 * it.
 */
#include "core/animation/apng_frames.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/byte_cursor.h"
#include "core/error.h"
#include "core/formats/png.h"

namespace velmora {
namespace {

// A frame split into more data chunks than this is refused: each costs a few bytes of
// memory while the frame is decoded.
constexpr std::size_t kMaxChunksPerFrame = 1 << 16;
// PNG limits a chunk length to 31 bits.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

void put_u32be(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8),
                           std::uint8_t(value)});
}

// Checks no bounds: the caller makes sure first that at + 4 bytes are there.
std::uint32_t u32be(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
           bytes[at + 3];
}

// Bytes made here and ranges of the file, one after another: one frame as a PNG of its own.
class PieceSource final : public ByteSource {
public:
    explicit PieceSource(const ByteSource& file) : file_(file) {}
    // The length is taken before the vector is moved away. `bytes` must not be empty, because
    // read_at takes a piece without bytes for a range of the file.
    void add_bytes(std::vector<std::uint8_t> bytes) {
        const std::uint64_t length = bytes.size();
        pieces_.push_back({size_, 0, length, std::move(bytes)});
        size_ += length;
    }
    void add_range(std::uint64_t offset, std::uint64_t length) {
        if (pieces_.size() > kMaxChunksPerFrame * 3)
            throw Error("PNG error: a frame in too many chunks");
        pieces_.push_back({size_, offset, length, {}});
        size_ += length;
    }
    std::uint64_t size() const override { return size_; }
    // Reads from one piece per call, so it can return fewer bytes than asked for before the end is
    // reached. With pieces starting at 0, 33 and 45, a read at offset 40 lands 7 bytes into the
    // second piece and gets at most 5 bytes.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        // Finds the first piece that starts after `offset`; the piece before it holds the offset.
        // An empty range has the same start as the piece after it, and stepping back from the
        // upper bound picks the later of the two.
        auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                      [](std::uint64_t at, const Piece& p) { return at < p.start; });
        if (piece == pieces_.begin() || offset >= size_)
            return 0;
        --piece;
        const std::uint64_t inside = offset - piece->start;
        const std::size_t count = std::size_t(std::min<std::uint64_t>(buffer.size(), piece->length - inside));
        if (piece->bytes.empty())
            return read_fully(file_, piece->offset + inside, buffer.first(count)) ;
        std::memcpy(buffer.data(), piece->bytes.data() + inside, count);
        return count;
    }

private:
    struct Piece {
        std::uint64_t start;   // in this source
        std::uint64_t offset;  // in the file, for a range
        std::uint64_t length;
        std::vector<std::uint8_t> bytes;  // for bytes made here
    };
    const ByteSource& file_;
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

// A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 8 and the 12
// below. With its length field at 33 and 8 bytes of data, the data starts at 41 and the chunk ends
// at 53. The 64-bit offset keeps the sum from wrapping for lengths near the limit.
struct Chunk {
    std::uint64_t offset = 0;  // of its length field
    std::uint32_t length = 0;
    std::array<char, 4> type{};
    bool is(std::string_view name) const { return std::string_view(type.data(), 4) == name; }
    std::uint64_t data() const { return offset + 8; }
    std::uint64_t end() const { return offset + 12 + length; }
};

struct FrameControl {
    std::uint32_t width = 0, height = 0, x = 0, y = 0;
    int delay_ms = 0;
    Disposal disposal = Disposal::Keep;
    Blend blend = Blend::Replace;
};

class ApngFrames final : public FrameSource {
public:
    // The compositor is made last because the canvas size comes from the header chunk. Image data
    // with no header chunk before it would leave both sizes 0, which the compositor refuses.
    ApngFrames(std::unique_ptr<ByteSource> file, const Limits& limits)
        : file_(std::move(file)), cursor_(*file_), limits_(limits) {
        check_png(*file_);
        cursor_.skip(kPngSignature.size());
        read_header_chunks();
        compositor_.emplace(canvas_width_, canvas_height_);
    }

    std::uint32_t plays() const override { return plays_; }

protected:
    const Canvas& canvas_now() const override { return compositor_->canvas(); }

    // next() raises frames() only after this returns, so here frames() is the zero-based index of
    // the frame being decoded.
    bool decode_next(int& delay_ms) override {
        // Without an animation control chunk the file itself is the single frame, decoded whole
        // over the full canvas, even if it holds frame control chunks.
        if (!animated_) {
            if (frames() > 0)
                return false;
            compositor_->begin_frame({0, 0, compositor_->canvas().width, compositor_->canvas().height}, Blend::Replace,
                                     Disposal::Keep);
            decode_png(*file_, limits_, *compositor_);
            delay_ms = kNoDelay;
            return true;
        }
        // Frames beyond the announced count are left unread; fewer than announced is an error
        // below.
        if (frames() >= frame_count_)
            return false;
        const std::optional<FrameControl> control = next_frame_control();
        if (!control)
            throw Error("PNG error: the file ends before the frame");
        // Gathering the pieces moves cursor_ past the frame's data. Decoding then reads the file
        // by offset through `frame`, so cursor_ stays in place for the next call.
        PieceSource frame = frame_png(*control);
        Disposal disposal = control->disposal;
        // The canvas is fully transparent before the first frame, so clearing the rectangle gives
        // what restoring it would, without a saved copy.
        if (frames() == 0 && disposal == Disposal::Restore)
            disposal = Disposal::Clear;
        compositor_->begin_frame({control->x, control->y, int(control->width), int(control->height)}, control->blend,
                                 disposal);
        decode_png(frame, limits_, *compositor_);
        delay_ms = control->delay_ms;
        return true;
    }

private:
    // Leaves the cursor at the first byte of the chunk's data.
    Chunk read_chunk_header() {
        Chunk chunk;
        chunk.offset = cursor_.position();
        chunk.length = cursor_.u32be();
        if (chunk.length > kMaxChunkLength)
            throw Error("PNG error: invalid chunk length");
        std::memcpy(chunk.type.data(), cursor_.bytes(4).data(), chunk.type.size());
        return chunk;
    }

    // The chunk's data, read whole (for the small control chunks) with its CRC checked.
    std::vector<std::uint8_t> read_small_chunk(const Chunk& chunk, std::size_t at_most) {
        // Tested before the read, so that a huge declared length does not lead to a huge
        // allocation.
        if (chunk.length > at_most)
            throw Error(std::string("PNG error: chunk ") + std::string(chunk.type.data(), 4) + " too long");
        const auto data = cursor_.bytes(chunk.length);
        std::vector<std::uint8_t> bytes(data.begin(), data.end());
        // A PNG chunk's CRC covers its type and data but not its length.
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
        crc = crc32(crc, bytes.data(), uInt(bytes.size()));
        if (crc != cursor_.u32be())
            throw Error("PNG error: CRC error");
        return bytes;
    }

    // Works from wherever the cursor is in the chunk. The CRC of a skipped chunk is not checked.
    void skip_chunk(const Chunk& chunk) { cursor_.seek(std::size_t(chunk.end())); }

    // IHDR up to the first image data: what every frame's PNG repeats, and whether the
    // file is animated (an animation control chunk before the image data, before or after
    // the first frame's control chunk). The frames are then read from the first frame
    // control chunk, or from the image data.
    void read_header_chunks() {
        std::optional<std::uint64_t> first_control;
        for (;;) {
            const Chunk chunk = read_chunk_header();
            if (chunk.is("IDAT")) {
                // Goes back to the first frame control chunk, if one was seen, so that
                // next_frame_control reads it in turn; it was only noted on the way here.
                cursor_.seek(std::size_t(first_control.value_or(chunk.offset)));
                return;
            }
            if (chunk.is("fcTL")) {
                first_control = first_control.value_or(chunk.offset);
                skip_chunk(chunk);
            } else if (chunk.is("IHDR")) {
                header_ = read_small_chunk(chunk, 13);
                // read_small_chunk sets only an upper limit, so a shorter chunk has to be refused
                // before its fields are read at fixed offsets.
                if (header_.size() != 13)
                    throw Error("PNG error: invalid header chunk");
                canvas_width_ = u32be(header_, 0);
                canvas_height_ = u32be(header_, 4);
            } else if (chunk.is("PLTE") || chunk.is("tRNS")) {
                // 768 bytes are 256 palette entries of 3 bytes. The chunk is read only to check
                // it; what is kept is its place in the file, with the 12 bytes of length, type and
                // CRC included, so that frame_png can repeat it unchanged.
                read_small_chunk(chunk, 768);
                kept_.push_back({chunk.offset, chunk.length + 12});
            } else if (chunk.is("acTL")) {
                const auto bytes = read_small_chunk(chunk, 8);
                if (bytes.size() != 8)
                    throw Error("PNG error: invalid animation control chunk");
                frame_count_ = u32be(bytes, 0);
                if (frame_count_ == 0)
                    throw Error("PNG error: an animation of no frames");
                // Refused here, before any frame is decoded, rather than when next() reaches the
                // limit.
                if (frame_count_ > kMaxFrames)
                    throw Error("Too many frames: " + std::to_string(frame_count_) + " (at most " +
                                std::to_string(kMaxFrames) + ")");
                plays_ = u32be(bytes, 4);
                animated_ = true;
            } else if (chunk.is("IEND")) {
                throw Error("PNG error: no image data");
            } else {
                skip_chunk(chunk);
            }
        }
    }

    // The next frame control chunk, with the file positioned at the chunk after it.
    std::optional<FrameControl> next_frame_control() {
        while (!cursor_.at_end()) {
            const Chunk chunk = read_chunk_header();
            if (chunk.is("IEND"))
                return std::nullopt;
            if (!chunk.is("fcTL")) {
                // The default image, when no frame control chunk came before it.
                default_image_passed_ |= chunk.is("IDAT");
                skip_chunk(chunk);
                continue;
            }
            const auto bytes = read_small_chunk(chunk, 26);
            if (bytes.size() != 26)
                throw Error("PNG error: invalid frame control chunk");
            // Must be called once for each control chunk taken, in file order, since it advances
            // the expected number.
            check_sequence(u32be(bytes, 0));
            FrameControl control;
            control.width = u32be(bytes, 4);
            control.height = u32be(bytes, 8);
            control.x = u32be(bytes, 12);
            control.y = u32be(bytes, 16);
            const std::uint32_t numerator = std::uint32_t(bytes[20]) << 8 | bytes[21];
            std::uint32_t denominator = std::uint32_t(bytes[22]) << 8 | bytes[23];
            // The APNG format reads a denominator of 0 as hundredths of a second.
            if (denominator == 0)
                denominator = 100;
            // Rounds to the nearest millisecond: 1/30 s gives (1000 + 15) / 30 = 33. The largest
            // numerator, 65535, gives 65,535,000 over a denominator of 1, which fits both the
            // unsigned sum and an int.
            control.delay_ms = int((numerator * 1000 + denominator / 2) / denominator);
            if (bytes[24] > 2 || bytes[25] > 1)
                throw Error("PNG error: invalid frame control chunk");
            control.disposal = bytes[24] == 0 ? Disposal::Keep : bytes[24] == 1 ? Disposal::Clear : Disposal::Restore;
            control.blend = bytes[25] == 0 ? Blend::Replace : Blend::Over;
            // The upper bounds also allow decode_next to cast the width and height to int.
            if (control.width == 0 || control.height == 0 || control.width > 0x7FFFFFFF ||
                control.height > 0x7FFFFFFF || control.x > 0x7FFFFFFF || control.y > 0x7FFFFFFF)
                throw Error("PNG error: invalid frame size");
            check_picture_size(control.width, control.height, limits_);
            return control;
        }
        return std::nullopt;
    }

    // Frame control and frame data chunks share one numbering from 0, while image data chunks have
    // no number: control 0, image data, control 1, data 2, data 3, control 4.
    void check_sequence(std::uint32_t number) {
        if (number != next_sequence_)
            throw Error("PNG error: frame chunks out of order");
        ++next_sequence_;
    }

    // The frame as a PNG of its own: the signature, the header with the frame's size, the
    // palette and transparency chunks, the frame's image data chunks and the end chunk.
    PieceSource frame_png(const FrameControl& control) {
        PieceSource png(*file_);
        std::vector<std::uint8_t> head(kPngSignature.begin(), kPngSignature.end());
        std::vector<std::uint8_t> fields = {'I', 'H', 'D', 'R'};
        put_u32be(fields, control.width);
        put_u32be(fields, control.height);
        // Bytes 8 to 12 of the header (bit depth, colour type, compression, filter, interlace)
        // hold for every frame; only the size before them is replaced.
        fields.insert(fields.end(), header_.begin() + 8, header_.end());
        // The length goes into `head` directly because the CRC is made over `fields`, the type and
        // data alone. The piece comes to 8 + 4 + 17 + 4 = 33 bytes.
        put_u32be(head, 13);
        head.insert(head.end(), fields.begin(), fields.end());
        put_u32be(head, std::uint32_t(crc32(0L, fields.data(), uInt(fields.size()))));
        png.add_bytes(std::move(head));
        for (const auto& [offset, length] : kept_)
            png.add_range(offset, length);

        // The default image belongs to the first frame when its control chunk came before it.
        const bool default_image = frames() == 0 && !default_image_passed_;
        std::size_t chunks = 0;
        while (!cursor_.at_end()) {
            const std::size_t at = cursor_.position();
            const Chunk chunk = read_chunk_header();
            if (default_image ? !chunk.is("IDAT") : !chunk.is("fdAT")) {
                // One of these chunks ends the frame. The cursor returns to its start so that
                // next_frame_control sees it; other chunks between the data chunks are passed
                // over.
                if (chunk.is("IDAT") || chunk.is("fdAT") || chunk.is("fcTL") || chunk.is("IEND")) {
                    cursor_.seek(at);
                    break;
                }
                skip_chunk(chunk);
                continue;
            }
            if (++chunks > kMaxChunksPerFrame)
                throw Error("PNG error: a frame in too many chunks");
            if (default_image) {
                // An image data chunk already has the right form, so its range is taken whole,
                // with its length, type and CRC.
                png.add_range(chunk.offset, chunk.end() - chunk.offset);
                skip_chunk(chunk);
            } else {
                add_frame_data(png, chunk);
            }
        }
        if (chunks == 0)
            throw Error("PNG error: a frame without image data");
        std::vector<std::uint8_t> end;
        put_u32be(end, 0);
        // The end chunk has no data, so its CRC is the same in every PNG and is written as a
        // constant.
        end.insert(end.end(), {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
        png.add_bytes(std::move(end));
        return png;
    }

    // A frame data chunk as an image data chunk: its sequence number dropped, its CRC
    // checked and a new one made, in one pass over its bytes.
    void add_frame_data(PieceSource& png, const Chunk& chunk) {
        if (chunk.length < 4)
            throw Error("PNG error: invalid frame data chunk");
        const auto sequence = cursor_.bytes(4);
        uLong stored_crc = crc32(0L, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
        stored_crc = crc32(stored_crc, sequence.data(), 4);
        check_sequence(u32be(sequence, 0));
        // The stored CRC cannot be reused, as it also covers the other type and the sequence
        // number.
        uLong new_crc = crc32(0L, reinterpret_cast<const Bytef*>("IDAT"), 4);
        for (std::size_t left = chunk.length - 4; left > 0;) {
            // Reads at most 64 KiB at a time, so a long chunk is never asked for in one piece. A
            // chunk of only a sequence number skips the loop and becomes an empty image data
            // chunk.
            const auto piece = cursor_.bytes(std::min<std::size_t>(left, std::size_t(1) << 16));
            stored_crc = crc32(stored_crc, piece.data(), uInt(piece.size()));
            new_crc = crc32(new_crc, piece.data(), uInt(piece.size()));
            left -= piece.size();
        }
        if (stored_crc != cursor_.u32be())
            throw Error("PNG error: CRC error");
        // Three pieces replace the chunk: new length and type, the file's data, new CRC. For a
        // chunk of length 1004 the new length is 1000 and the range starts 12 bytes after the
        // chunk's offset. Reading the stored CRC has already brought the cursor to the chunk's
        // end.
        std::vector<std::uint8_t> head;
        put_u32be(head, chunk.length - 4);
        head.insert(head.end(), {'I', 'D', 'A', 'T'});
        png.add_bytes(std::move(head));
        png.add_range(chunk.data() + 4, chunk.length - 4);
        std::vector<std::uint8_t> tail;
        put_u32be(tail, std::uint32_t(new_crc));
        png.add_bytes(std::move(tail));
    }

    // Declared before cursor_, which is built from *file_ in the constructor; members are
    // initialised in this order.
    std::unique_ptr<ByteSource> file_;
    ByteCursor cursor_;
    Limits limits_;
    std::vector<std::uint8_t> header_;  // the header chunk's 13 bytes
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept_;  // palette and transparency chunks
    // Set once image data is met while looking for a control chunk: that image is then no frame,
    // and the first frame takes its pixels from frame data chunks.
    bool default_image_passed_ = false;
    std::uint32_t canvas_width_ = 0, canvas_height_ = 0;
    bool animated_ = false;
    std::uint64_t frame_count_ = 1;
    std::uint32_t plays_ = 0;  // how often the animation control chunk asks for it, 0 for ever
    std::uint32_t next_sequence_ = 0;
    std::optional<Compositor> compositor_;
};

}  // namespace

// The header chunks are read during construction, so errors in them are thrown here and not by
// next().
std::unique_ptr<FrameSource> open_apng_frames(std::unique_ptr<ByteSource> file, const Limits& limits) {
    return std::make_unique<ApngFrames>(std::move(file), limits);
}

}  // namespace velmora
