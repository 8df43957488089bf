#pragma once

#include <velmora_unpack.h>

#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "core/byte_source.h"
#include "core/packed/packed_writer.h"

namespace velmora {

// One frame as the device's decoder gives it, with its entry in the file's table.
struct UnpackedFrame {
    std::vector<std::uint8_t> bytes;   // the frame as the raw output file holds it (packed_frame_shape)
    std::uint16_t delay_ms = 0;
    std::uint8_t method = 0;           // 0 raw, 1 rle, 2 lz4
    bool delta = false;
    std::uint32_t stored_bytes = 0;
};

struct UnpackedClip {
    PackedLayout layout;
    int version = 1;
    std::uint16_t plays = 0;
    std::uint32_t band_rows = 0;
    std::uint32_t file_bytes = 0;
    std::vector<UnpackedFrame> frames;
};

// A packed file's frames decoded one at a time, in order, by decoder/velmora_unpack.h,
// so that what the converter reads back is what a device sees; only the frame last
// decoded is held, and of a file read through a ByteSource only the band being unpacked.
// The file's bytes, or its source, must outlive it.
class PackedFrames {
public:
    // Throws Error with the decoder's message, or when a frame or a band would unpack to
    // more than 64 MiB (a frame the converter writes takes at most 48 MiB).
    explicit PackedFrames(std::span<const std::uint8_t> file);
    // A file of at most 4 GiB - 1 read as it is needed. Throws as above, and the source's
    // Error when it cannot be read.
    explicit PackedFrames(const ByteSource& file);
    // The decoder remembers where it put the last frame.
    PackedFrames(const PackedFrames&) = delete;
    PackedFrames& operator=(const PackedFrames&) = delete;

    const PackedLayout& layout() const { return layout_; }
    int version() const { return file_.version; }
    std::uint16_t plays() const { return file_.plays; }
    std::uint32_t band_rows() const { return file_.band_rows; }
    std::uint16_t count() const { return file_.frame_count; }
    std::uint32_t file_bytes() const { return file_bytes_; }
    std::uint32_t frame_bytes() const { return std::uint32_t(decoded_.size()); }

    // The next frame (count() of them, from frame 0), valid until the next call. Throws
    // Error with the decoder's message.
    const UnpackedFrame& next();
    // From frame 0 again.
    void rewind() { next_ = 0; }

private:
    static int read(void* self, std::uint32_t offset, std::uint8_t* bytes, std::uint32_t length);
    void check(vmu_result result) const;
    void make_buffers();

    const ByteSource* source_ = nullptr;
    std::exception_ptr read_error_;
    vmu_file file_{};
    PackedLayout layout_;
    std::uint32_t file_bytes_ = 0;
    std::uint16_t next_ = 0;
    std::vector<std::uint8_t> decoded_;
    std::vector<std::uint8_t> scratch_;
    UnpackedFrame frame_;
};

// Whether the bytes start as a packed file does.
bool looks_packed(std::span<const std::uint8_t> bytes);

// Every frame of a packed file, held together (PackedFrames, one after another). Throws
// Error with the decoder's message, or when the frames unpacked would take more than 512 MiB.
UnpackedClip unpack_clip(std::span<const std::uint8_t> file);

}  // namespace velmora
