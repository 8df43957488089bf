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

PackedLayout layout_of(const vmu_file& file) {
    return {file.width, file.height, file.layout & VMU_LAYOUT_BIG_ENDIAN ? ByteOrder::Big : ByteOrder::Little,
            file.layout & VMU_LAYOUT_BGR ? ColourOrder::Bgr : ColourOrder::Rgb, (file.layout & VMU_LAYOUT_ALPHA) != 0};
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
    layout_ = layout_of(file_);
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
    const std::size_t pixels = std::size_t(layout_.width) * std::size_t(layout_.height);
    frame_.words.resize(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint16_t first = decoded_[i * 2], second = decoded_[i * 2 + 1];
        frame_.words[i] = layout_.byte_order == ByteOrder::Little ? std::uint16_t(first | second << 8)
                                                                  : std::uint16_t(first << 8 | second);
    }
    if (layout_.alpha)
        frame_.alpha.assign(decoded_.begin() + std::ptrdiff_t(pixels * 2), decoded_.end());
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
    clip.plays = frames.plays();
    clip.band_rows = frames.band_rows();
    clip.file_bytes = frames.file_bytes();
    for (std::uint16_t k = 0; k < frames.count(); ++k)
        clip.frames.push_back(frames.next());
    return clip;
}

}  // namespace velmora
