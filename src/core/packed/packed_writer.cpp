/*
 * Builds a packed file in memory from frames of pixel words. Each add() puts the words in byte
 * order, cuts the frame into bands, has store() compress them and keeps the smallest form, along
 * with the frame's plain bytes for the next delta. It also tracks the largest band, unpacked and
 * as stored, for the header. finish() writes header, frame table and bands, so it comes after the
 * last add() and after any set_plays().
 */
#include "core/packed/packed_writer.h"

#include <velmora_unpack.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/packed/band_payload.h"
#include "core/packed/lz4_block.h"
#include "core/packed/word_rle.h"

namespace velmora {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// Takes 64 bits so that a value too large for the field throws instead of being cut. The low half
// goes first: 0x12345678 becomes 78 56 34 12.
void put_u32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw Error("The packed file would be larger than 4 GiB");
    put_u16(out, std::uint32_t(value & 0xFFFF));
    put_u16(out, std::uint32_t(value >> 16));
}

// Splits words by value, so the result does not depend on the host: 0x1234 becomes 34 12 in little
// order and 12 34 in big.
std::vector<std::uint8_t> bytes_in_order(std::span<const std::uint16_t> words, ByteOrder order) {
    std::vector<std::uint8_t> out(words.size() * 2);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t low = std::uint8_t(words[i] & 0xFF), high = std::uint8_t(words[i] >> 8);
        out[i * 2] = order == ByteOrder::Little ? low : high;
        out[i * 2 + 1] = order == ByteOrder::Little ? high : low;
    }
    return out;
}

std::uint8_t layout_bits(const PackedLayout& layout) {
    return std::uint8_t((layout.byte_order == ByteOrder::Big ? VMU_LAYOUT_BIG_ENDIAN : 0u) |
                        (layout.colour_order == ColourOrder::Bgr ? VMU_LAYOUT_BGR : 0u) |
                        (layout.alpha ? VMU_LAYOUT_ALPHA : 0u));
}

}  // namespace

PackedWriter::PackedWriter(const PackedLayout& layout, const PackSettings& settings)
    : layout_(layout), settings_(settings) {
    if (layout.width < 1 || layout.width > 65535 || layout.height < 1 || layout.height > 65535)
        throw Error("A packed frame is 1 to 65535 pixels wide and high");
    if (settings.band_rows < 1)
        throw Error("A band holds at least one row");
    // A sprite lower than a band is one band.
    settings_.band_rows = std::min(settings.band_rows, layout.height);
    const std::uint64_t pixels = std::uint64_t(layout.width) * std::uint64_t(settings_.band_rows);
    // The same size key_band_payload produces: 5 x 3 pixels with alpha take 30 + 15 + 1 = 46
    // bytes.
    const std::uint64_t key_band = pixels * 2 + (layout.alpha ? pixels + pixels % 2 : 0);
    // A delta band can outgrow a key band by six bytes of position and count per row, plus
    // padding; stopping at half the range keeps that within 32 bits too.
    if (key_band > std::numeric_limits<std::uint32_t>::max() / 2)
        throw Error("The packed file would be larger than 4 GiB");
    max_payload_ = std::uint32_t(key_band);
}

// Builds the raw and the compressed form side by side and picks one for the whole frame, because
// the method is recorded per frame and not per band. A tie goes to raw. An unchanged delta band
// still writes its two sizes, both zero, so the bands keep their count and order.
PackedWriter::StoredFrame PackedWriter::store(const std::vector<std::vector<std::uint8_t>>& payloads, bool delta) {
    StoredFrame raw{{}, VMU_METHOD_RAW, delta, 0};
    StoredFrame packed{{}, std::uint8_t(settings_.compression == Compression::Rle ? VMU_METHOD_RLE : VMU_METHOD_LZ4),
                       delta, 0};
    for (const auto& payload : payloads) {
        put_u32(raw.bands, payload.size());
        put_u32(raw.bands, payload.size());
        raw.bands.insert(raw.bands.end(), payload.begin(), payload.end());
        const auto stored = settings_.compression == Compression::Rle ? rle_pack(payload) : lz4_pack(payload);
        put_u32(packed.bands, stored.size());
        put_u32(packed.bands, payload.size());
        packed.bands.insert(packed.bands.end(), stored.begin(), stored.end());
    }
    return packed.bands.size() < raw.bands.size() ? packed : raw;
}

void PackedWriter::add(const PackedFrameInput& frame) {
    const std::size_t pixels = std::size_t(layout_.width) * std::size_t(layout_.height);
    if (frame.words.size() != pixels || frame.alpha.size() != (layout_.alpha ? pixels : 0))
        throw Error("A frame's pixels do not match the packed file's size");
    if (frames_.size() >= VMU_MAX_FRAMES)
        throw Error("A packed file holds at most 65,534 frames");
    std::vector<std::uint8_t> words = bytes_in_order(frame.words, layout_.byte_order);
    std::vector<std::uint8_t> alpha(frame.alpha.begin(), frame.alpha.end());
    // Both are views: words, alpha and the previous frame's vectors must stay in place until the
    // last payload is built, which is why they are moved only at the end.
    const FrameBytes current{layout_.width, layout_.height, words, alpha};
    const FrameBytes previous{layout_.width, layout_.height, previous_words_, previous_alpha_};

    std::vector<std::vector<std::uint8_t>> payloads, delta;
    for (int y0 = 0; y0 < layout_.height; y0 += settings_.band_rows) {
        // The last band may be shorter: height 40 in bands of 16 gives 16, 16 and 8 rows.
        const int rows = std::min(settings_.band_rows, layout_.height - y0);
        payloads.push_back(key_band_payload(current, y0, rows));
        // The first frame has no predecessor, and comparing it with the still empty previous bytes
        // would read out of range.
        if (settings_.delta && !frames_.empty())
            delta.push_back(delta_band_payload(previous, current, y0, rows));
    }
    StoredFrame stored = store(payloads, false);
    if (!delta.empty()) {
        StoredFrame changes = store(delta, true);
        // Compared as stored, band sizes included; on a tie the key form stays, which needs no
        // earlier frame to decode.
        if (changes.bands.size() < stored.bands.size()) {
            stored = std::move(changes);
            payloads = std::move(delta);
        }
    }
    stored.delay_ms = frame.delay_ms;
    // payloads now belongs to the form that was kept, so a delta that lost does not raise the
    // maximum.
    for (const auto& payload : payloads)
        max_payload_ = std::max(max_payload_, std::uint32_t(payload.size()));
    // The largest band as stored: its bytes between its sizes.
    std::size_t at = 0;
    // Each step reads a band's stored size, low byte first as put_u32 wrote it, and skips the
    // header and that many bytes to land on the next band.
    while (at < stored.bands.size()) {
        const std::uint32_t size = std::uint32_t(stored.bands[at]) | std::uint32_t(stored.bands[at + 1]) << 8 |
                                   std::uint32_t(stored.bands[at + 2]) << 16 | std::uint32_t(stored.bands[at + 3]) << 24;
        max_stored_ = std::max(max_stored_, size);
        at += VMU_BAND_HEADER_BYTES + size;
    }
    frames_.push_back(std::move(stored));
    // The full frame is kept even when only its changes were stored, since the next delta is taken
    // against complete pixels.
    previous_words_ = std::move(words);
    previous_alpha_ = std::move(alpha);
}

std::vector<std::uint8_t> PackedWriter::finish() const {
    if (frames_.empty())
        throw Error("A packed file needs at least one frame");
    std::vector<std::uint8_t> out{'V', 'M', 'P', 'K', 1, layout_bits(layout_)};
    put_u16(out, std::uint32_t(layout_.width));
    put_u16(out, std::uint32_t(layout_.height));
    put_u16(out, std::uint32_t(frames_.size()));
    put_u16(out, std::uint32_t(settings_.band_rows));
    put_u16(out, settings_.plays);
    put_u32(out, max_payload_);
    put_u32(out, max_stored_);
    // Bands start right after the table. Two frames of 100 and 60 bytes begin at this offset and
    // 100 further on, and offset ends as the size of the file.
    std::uint64_t offset = VMU_HEADER_BYTES + std::uint64_t(frames_.size()) * VMU_FRAME_ENTRY_BYTES;
    for (const auto& frame : frames_) {
        put_u32(out, offset);
        put_u32(out, frame.bands.size());
        put_u16(out, frame.delay_ms);
        out.push_back(frame.method);
        out.push_back(frame.delta ? VMU_FLAG_DELTA : 0);
        offset += frame.bands.size();
    }
    // put_u32 has checked where each frame starts, but not where the last one ends.
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw Error("The packed file would be larger than 4 GiB");
    for (const auto& frame : frames_)
        out.insert(out.end(), frame.bands.begin(), frame.bands.end());
    return out;
}

std::vector<std::uint8_t> pack_still(const PackedLayout& layout, const PackSettings& settings,
                                     std::span<const std::uint16_t> words, std::span<const std::uint8_t> alpha) {
    PackedWriter writer(layout, settings);
    // A sole frame is stored whole even when the settings allow deltas.
    writer.add({words, alpha, 0});
    return writer.finish();
}

}  // namespace velmora
