#include "core/packed/packed_reader.h"

#include <cstring>
#include <limits>
#include <string>

#include "core/error.h"

namespace velmora {
namespace {

// Every frame is held unpacked, so a file is refused that would take more.
constexpr std::uint64_t kLargestUnpackedClip = std::uint64_t(512) << 20;
// A frame the converter writes takes at most 4096 x 4096 x 3 bytes; a small file that
// claims a larger frame or band is refused before its buffers are made.
constexpr std::uint32_t kLargestFrameBuffer = std::uint32_t(64) << 20;

void check(vmu_result result) {
    if (result != VMU_OK)
        throw Error(std::string("Unable to unpack: ") + vmu_message(result));
}

// The decoder has checked the header against its own table of formats; the format must
// also be one of ours, with the same shape.
PackedLayout layout_of(const vmu_file& file) {
    const auto format = pixel_format_with_packed_id(file.format);
    if (!format)
        check(VMU_ERR_HEADER);
    PackedLayout layout;
    layout.width = file.width;
    layout.height = file.height;
    layout.format = *format;
    layout.alpha_plane = (file.layout & VMU_LAYOUT_ALPHA) != 0 && !pixel_format_info(*format).second_plane;
    layout.pack.byte_order = file.layout & VMU_LAYOUT_BIG_ENDIAN ? ByteOrder::Big : ByteOrder::Little;
    layout.pack.colour_order = file.layout & VMU_LAYOUT_BGR ? ColourOrder::Bgr : ColourOrder::Rgb;
    layout.pack.bit_order = file.layout & VMU_LAYOUT_LSB_FIRST ? BitOrder::Lsb : BitOrder::Msb;
    layout.pack.scan = file.layout & VMU_LAYOUT_PAGES ? Scan::Pages : Scan::Rows;
    layout.pack.invert = (file.layout & VMU_LAYOUT_INVERT) != 0;
    for (std::uint16_t i = 0; i < file.palette_count; ++i) {
        std::uint32_t colour = 0;
        check(vmu_palette_entry(&file, i, &colour));
        layout.palette.colours.push_back(colour);
    }
    if (band_geometry(layout).frame_bytes() != vmu_frame_bytes(&file))
        check(VMU_ERR_HEADER);
    return layout;
}

}  // namespace

bool looks_packed(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "VMPK", 4) == 0;
}

PackedFrames::PackedFrames(std::span<const std::uint8_t> file) {
    if (file.size() > std::numeric_limits<std::uint32_t>::max())
        check(VMU_ERR_TABLE);
    check(vmu_open_memory(&file_, file.data(), std::uint32_t(file.size())));
    file_bytes_ = std::uint32_t(file.size());
    make_buffers();
}

PackedFrames::PackedFrames(const ByteSource& file) : source_(&file) {
    if (file.size() > std::numeric_limits<std::uint32_t>::max())
        check(VMU_ERR_TABLE);
    check(vmu_open_reader(&file_, &PackedFrames::read, this, std::uint32_t(file.size())));
    file_bytes_ = std::uint32_t(file.size());
    make_buffers();
}

int PackedFrames::read(void* self, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length) {
    auto& frames = *static_cast<PackedFrames*>(self);
    try {
        return read_fully(*frames.source_, offset, {bytes, length}) == length ? 0 : 1;
    } catch (...) {
        // Not thrown through the decoder's C: check() throws it once the decoder returns.
        frames.read_error_ = std::current_exception();
        return 1;
    }
}

void PackedFrames::check(vmu_result result) const {
    if (read_error_)
        std::rethrow_exception(read_error_);
    velmora::check(result);
}

void PackedFrames::make_buffers() {
    // Reading from a source, the scratch buffer also holds a band as stored.
    if (vmu_frame_bytes(&file_) > kLargestFrameBuffer || file_.max_payload > kLargestFrameBuffer ||
        file_.max_stored > kLargestFrameBuffer)
        throw Error("Unable to unpack: a frame would take more than 64 MiB");
    try {
        layout_ = layout_of(file_);
    } catch (...) {
        // A palette read through a source that fails: the source's own error.
        if (read_error_)
            std::rethrow_exception(read_error_);
        throw;
    }
    decoded_.resize(vmu_frame_bytes(&file_));
    scratch_.resize(vmu_scratch_size(&file_));
}

const UnpackedFrame& PackedFrames::next() {
    if (next_ >= file_.frame_count)
        throw Error("Unable to unpack: no frame after the last");
    const std::uint16_t k = next_++;
    vmu_frame_info info;
    check(vmu_frame(&file_, k, &info));
    // A delta frame changes the frame before it, which is still in the buffer.
    check(vmu_decode_frame(&file_, k, decoded_.data(), std::uint32_t(decoded_.size()), scratch_.data(),
                           std::uint32_t(scratch_.size())));
    frame_.bytes = decoded_;
    frame_.delay_ms = info.delay_ms;
    frame_.method = info.method;
    frame_.delta = info.delta != 0;
    frame_.stored_bytes = info.size;
    return frame_;
}

UnpackedClip unpack_clip(std::span<const std::uint8_t> file) {
    PackedFrames frames(file);
    if (std::uint64_t(frames.frame_bytes()) * frames.count() > kLargestUnpackedClip)
        throw Error("Unable to unpack: the frames would take more than 512 MiB");
    UnpackedClip clip;
    clip.layout = frames.layout();
    clip.version = frames.version();
    clip.plays = frames.plays();
    clip.band_rows = frames.band_rows();
    clip.file_bytes = frames.file_bytes();
    for (std::uint16_t k = 0; k < frames.count(); ++k)
        clip.frames.push_back(frames.next());
    return clip;
}

}  // namespace velmora
