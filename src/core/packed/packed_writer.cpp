/*
 * Builds a packed file in memory: a header, a table with one entry a frame, then the frames'
 * bands. The constructor settles the layout and the band height, and each added frame is cut into
 * bands and stored in the smallest of the forms tried: key or delta, raw or compressed. Frames
 * must be added in the order they are shown, because a delta is taken against the frame added just
 * before. The sizes of the largest bands are gathered along the way, so the header is made only
 * when the file is finished.
 */
#include "core/packed/packed_writer.h"

#include <velmora_unpack.h>

#include <algorithm>
#include <limits>
#include <string>

#include "core/error.h"
#include "core/packed/lz4_block.h"
#include "core/packed/unit_rle.h"

namespace velmora {
namespace {

void put_u16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value & 0xFF));
    out.push_back(std::uint8_t((value >> 8) & 0xFF));
}

// Takes 64 bits so that a sum that has outgrown the field is refused here instead of being cut
// short. The low half goes first, as in put_u16.
void put_u32(std::vector<std::uint8_t>& out, std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max())
        throw Error("The packed file would be larger than 4 GiB");
    put_u16(out, std::uint32_t(value & 0xFFFF));
    put_u16(out, std::uint32_t(value >> 16));
}

// The layout with the options the format does not take at their defaults, so that the
// header records what the bytes are and no more (version 1 records the words' orders).
PackedLayout recorded(PackedLayout layout) {
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    PackLayout& pack = layout.pack;
    if (!info.takes(kTakesByteOrder))
        pack.byte_order = ByteOrder::Little;
    if (!info.takes(kTakesColourOrder))
        pack.colour_order = ColourOrder::Rgb;
    if (!info.takes(kTakesBitOrder))
        pack.bit_order = BitOrder::Msb;
    if (!info.takes(kTakesPages))
        pack.scan = Scan::Rows;
    // The version depends only on the format and the alpha plane, which this function leaves
    // alone, so recording a layout twice gives the same result as once.
    if (packed_version(layout) == 1)
        pack.invert = false;
    return layout;
}

// Expects a recorded layout, or bits could be set for options the format ignores. The alpha bit
// stands for a separate alpha plane, whether asked for or part of Rgb565A8.
std::uint8_t layout_bits(const PackedLayout& layout) {
    const PackLayout& pack = layout.pack;
    return std::uint8_t((pack.byte_order == ByteOrder::Big ? VMU_LAYOUT_BIG_ENDIAN : 0u) |
                        (pack.colour_order == ColourOrder::Bgr ? VMU_LAYOUT_BGR : 0u) |
                        (layout.alpha_plane || layout.format == PixelFormat::Rgb565A8 ? VMU_LAYOUT_ALPHA : 0u) |
                        (pack.bit_order == BitOrder::Lsb ? VMU_LAYOUT_LSB_FIRST : 0u) |
                        (pack.scan == Scan::Pages ? VMU_LAYOUT_PAGES : 0u) | (pack.invert ? VMU_LAYOUT_INVERT : 0u));
}

void check_layout(const PackedLayout& layout) {
    if (layout.width < 1 || layout.width > 65535 || layout.height < 1 || layout.height > 65535)
        throw Error("A packed frame is 1 to 65535 pixels wide and high");
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    if (layout.alpha_plane && (info.has_alpha() || info.second_plane))
        throw Error("An alpha plane is only for a pixel format without alpha of its own, not " +
                    std::string(info.name));
    // Pages asked of a format that does not take them are no error: recorded() turns them back
    // into rows.
    if (layout.alpha_plane && layout.pack.scan == Scan::Pages && info.takes(kTakesPages))
        throw Error("An alpha plane does not go with pages");
    const std::size_t entries = layout.palette.colours.size();
    // The count must be one an index can reach: 4 index bits allow 1 to 16 colours.
    if (info.has_palette() && (entries < 1 || entries > (std::size_t(1) << info.index_bits)))
        throw Error("A palette of " + std::string(info.name) + " has 1 to " + std::to_string(1 << info.index_bits) +
                    " colours, not " + std::to_string(entries));
    if (!info.has_palette() && entries > 0)
        throw Error("Only an indexed pixel format takes a palette, not " + std::string(info.name));
}

}  // namespace

// Rgb565 stays at version 1 even with an alpha plane, since the layout bits tell of the plane.
// Version 2 adds the format's id and the palette to the header.
int packed_version(const PackedLayout& layout) {
    return layout.format == PixelFormat::Rgb565 || (layout.format == PixelFormat::Rgb565A8 && !layout.alpha_plane) ? 1
                                                                                                                   : 2;
}

bool packed_has_alpha(const PackedLayout& layout) {
    return layout.alpha_plane || pixel_format_info(layout.format).has_alpha();
}

FrameShape packed_frame_shape(const PackedLayout& layout) {
    // Uses the recorded options, so the shape is that of the bytes the file will really hold.
    const PackedLayout kept = recorded(layout);
    return frame_shape(pixel_format_info(kept.format), kept.width, kept.height, kept.pack, kept.alpha_plane);
}

BandGeometry band_geometry(const PackedLayout& layout) {
    const PixelFormatInfo& info = pixel_format_info(layout.format);
    const bool pages = recorded(layout).pack.scan == Scan::Pages;
    BandGeometry geometry;
    geometry.width = layout.width;
    // A page is eight pixel rows, the last one possibly part empty: a height of 20 gives 3 pages.
    // Each column of a page is then one byte, hence the 8 bits below.
    geometry.rows = pages ? (layout.height + 7) / 8 : layout.height;
    geometry.first_bits = pages ? 8 : info.pixel_bits;
    geometry.second_bits = info.kind == PixelKind::Planes            ? info.pixel_bits
                           : info.second_plane || layout.alpha_plane ? 8
                                                                     : 0;
    // Pixels that do not fill whole bytes are handled byte by byte: 12 bits give a unit of 1, 16
    // bits 2, 24 bits 3.
    geometry.unit = info.pixel_bits % 8 ? 1 : info.pixel_bits / 8;
    return geometry;
}

PackedWriter::PackedWriter(const PackedLayout& layout, const PackSettings& settings)
    : layout_(recorded(layout)), settings_(settings) {
    // Checks the layout as the caller gave it, before any geometry is worked out from its size.
    check_layout(layout);
    if (settings.band_rows < 1)
        throw Error("A band holds at least one row");
    geometry_ = band_geometry(layout_);
    // A sprite lower than a band is one band; with pages a band is whole pages.
    const int rows_a_plane_row = layout_.pack.scan == Scan::Pages ? 8 : 1;
    // Rounded up to whole pages, then held to the frame: with pages, 20 rows become 3 pages and
    // the header records 24. Without pages the number is only held to the frame's height.
    band_plane_rows_ = std::min((settings.band_rows + rows_a_plane_row - 1) / rows_a_plane_row, geometry_.rows);
    settings_.band_rows = band_plane_rows_ * rows_a_plane_row;
    const std::uint64_t rows_bytes =
        std::uint64_t(geometry_.row_bytes(0) + geometry_.row_bytes(1)) * std::uint64_t(band_plane_rows_);
    // Rounded up to a whole unit as key_band_payload pads it: 50 bytes with a unit of 4 count as
    // 52.
    const std::uint64_t key_band = (rows_bytes + geometry_.unit - 1) / geometry_.unit * geometry_.unit;
    if (key_band > std::numeric_limits<std::uint32_t>::max() / 2)
        throw Error("The packed file would be larger than 4 GiB");
    max_payload_ = std::uint32_t(key_band);
}

// Builds the frame both raw and compressed and returns the compressed one only if it is strictly
// smaller. The method belongs to the frame, so one choice covers all its bands. Each band is its
// stored size, its unpacked size, then its bytes; for a raw band the two sizes are equal.
PackedWriter::StoredFrame PackedWriter::store(const std::vector<std::vector<std::uint8_t>>& payloads, bool delta) {
    StoredFrame raw{{}, VMU_METHOD_RAW, delta, 0};
    StoredFrame packed{{}, std::uint8_t(settings_.compression == Compression::Rle ? VMU_METHOD_RLE : VMU_METHOD_LZ4),
                       delta, 0};
    for (const auto& payload : payloads) {
        put_u32(raw.bands, payload.size());
        put_u32(raw.bands, payload.size());
        raw.bands.insert(raw.bands.end(), payload.begin(), payload.end());
        const auto stored =
            settings_.compression == Compression::Rle ? rle_pack(payload, geometry_.unit) : lz4_pack(payload);
        put_u32(packed.bands, stored.size());
        put_u32(packed.bands, payload.size());
        packed.bands.insert(packed.bands.end(), stored.begin(), stored.end());
    }
    return packed.bands.size() < raw.bands.size() ? packed : raw;
}

void PackedWriter::add(const PackedFrameInput& frame) {
    // The band functions cut the frame by offsets worked out from the geometry, so a shorter frame
    // would be read past its end.
    if (frame.bytes.size() != geometry_.frame_bytes())
        throw Error("A frame's bytes do not match the packed file's size and pixel format");
    if (frames_.size() >= VMU_MAX_FRAMES)
        throw Error("A packed file holds at most 65,534 frames");
    std::vector<std::vector<std::uint8_t>> payloads, delta;
    for (int row0 = 0; row0 < geometry_.rows; row0 += band_plane_rows_) {
        // The last band takes what is left: 50 rows in bands of 16 make 16, 16, 16 and 2.
        const int rows = std::min(band_plane_rows_, geometry_.rows - row0);
        payloads.push_back(key_band_payload(geometry_, frame.bytes, row0, rows));
        // The first frame has nothing to differ from, so it is always a key frame.
        if (settings_.delta && !frames_.empty())
            delta.push_back(delta_band_payload(geometry_, previous_, frame.bytes, row0, rows));
    }
    StoredFrame stored = store(payloads, false);
    // This asks whether deltas were made, not whether anything changed: an unchanged band still
    // adds an empty payload to the list.
    if (!delta.empty()) {
        StoredFrame changes = store(delta, true);
        // On a tie the key frame stays, which needs no earlier frame to be decoded.
        if (changes.bands.size() < stored.bands.size()) {
            stored = std::move(changes);
            payloads = std::move(delta);
        }
    }
    stored.delay_ms = frame.delay_ms;
    // A delta payload can outgrow the key band the constructor counted: 8 changed rows of two
    // 16-bit pixels take 8 * (6 + 4) = 80 bytes against 32.
    for (const auto& payload : payloads)
        max_payload_ = std::max(max_payload_, std::uint32_t(payload.size()));
    // The largest band as stored: its bytes between its sizes.
    std::size_t at = 0;
    while (at < stored.bands.size()) {
        // The stored size, low byte first as put_u32 wrote it in store().
        const std::uint32_t size = std::uint32_t(stored.bands[at]) | std::uint32_t(stored.bands[at + 1]) << 8 |
                                   std::uint32_t(stored.bands[at + 2]) << 16 | std::uint32_t(stored.bands[at + 3]) << 24;
        max_stored_ = std::max(max_stored_, size);
        at += VMU_BAND_HEADER_BYTES + size;
    }
    frames_.push_back(std::move(stored));
    // Copied after the deltas are made, and for key frames too, since the next delta changes
    // whatever frame came just before it. The caller's bytes need not outlive the call.
    previous_.assign(frame.bytes.begin(), frame.bytes.end());
}

// Right only once all frames are in, as it holds their count and the largest sizes. It takes 24
// bytes in version 1; version 2 adds 4 and 3 for each colour, so 34 with two colours.
std::vector<std::uint8_t> PackedWriter::header() const {
    const int version = packed_version(layout_);
    std::vector<std::uint8_t> out{'V', 'M', 'P', 'K', std::uint8_t(version), layout_bits(layout_)};
    put_u16(out, std::uint32_t(layout_.width));
    put_u16(out, std::uint32_t(layout_.height));
    put_u16(out, std::uint32_t(frames_.size()));
    put_u16(out, std::uint32_t(settings_.band_rows));
    put_u16(out, settings_.plays);
    put_u32(out, max_payload_);
    put_u32(out, max_stored_);
    if (version == 2) {
        out.push_back(pixel_format_info(layout_.format).packed_id);
        out.push_back(0);
        put_u16(out, std::uint32_t(layout_.palette.colours.size()));
        for (const std::uint32_t colour : layout_.palette.colours)
            out.insert(out.end(), {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
    }
    return out;
}

std::vector<std::uint8_t> PackedWriter::finish() const {
    if (frames_.empty())
        throw Error("A packed file needs at least one frame");
    std::vector<std::uint8_t> out = header();
    // Offsets count from the start of the file, and the first frame follows the whole table. The
    // 12 bytes written for each entry below must match the constant, or every offset would be off.
    std::uint64_t offset = out.size() + std::uint64_t(frames_.size()) * VMU_FRAME_ENTRY_BYTES;
    for (const auto& frame : frames_) {
        put_u32(out, offset);
        put_u32(out, frame.bands.size());
        put_u16(out, frame.delay_ms);
        out.push_back(frame.method);
        out.push_back(frame.delta ? VMU_FLAG_DELTA : 0);
        offset += frame.bands.size();
    }
    // The table holds only where frames start, so put_u32 has not yet checked where the last one
    // ends.
    if (offset > std::numeric_limits<std::uint32_t>::max())
        throw Error("The packed file would be larger than 4 GiB");
    for (const auto& frame : frames_)
        out.insert(out.end(), frame.bands.begin(), frame.bands.end());
    return out;
}

// The only frame is a key frame with a delay of 0. Errors from the layout, the settings or a wrong
// byte count are thrown as PackedWriter throws them.
std::vector<std::uint8_t> pack_still(const PackedLayout& layout, const PackSettings& settings,
                                     std::span<const std::uint8_t> bytes) {
    PackedWriter writer(layout, settings);
    writer.add({bytes, 0});
    return writer.finish();
}

}  // namespace velmora
