#include <velmora_unpack.h>


#include "core/packed/packed_reader.h"

#include <cstring>
#include <limits>
#include <string>

#include "core/error.h"

namespace velmora {
namespace {

// Every frame is held unpacked, so a file is refused that would take more.
constexpr std::uint64_t kLargestUnpackedClip = std::uint64_t(512) << 20;

void check(vmu_result result) {
    if (result != VMU_OK)
        throw Error(std::string("Unable to unpack: ") + vmu_message(result));
}

}  // namespace

bool looks_packed(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "VMPK", 4) == 0;
}

UnpackedClip unpack_clip(std::span<const std::uint8_t> file) {
    if (file.size() > std::numeric_limits<std::uint32_t>::max())
        check(VMU_ERR_TABLE);
    vmu_file packed{};
    check(vmu_open_memory(&packed, file.data(), std::uint32_t(file.size())));
    UnpackedClip clip;
    clip.layout = {packed.width, packed.height,
                   packed.layout & VMU_LAYOUT_BIG_ENDIAN ? ByteOrder::Big : ByteOrder::Little,
                   packed.layout & VMU_LAYOUT_BGR ? ColourOrder::Bgr : ColourOrder::Rgb,
                   (packed.layout & VMU_LAYOUT_ALPHA) != 0};
    clip.plays = packed.plays;
    clip.band_rows = packed.band_rows;
    clip.file_bytes = std::uint32_t(file.size());
    const std::size_t pixels = std::size_t(packed.width) * packed.height;
    if (std::uint64_t(vmu_frame_bytes(&packed)) * packed.frame_count > kLargestUnpackedClip)
        throw Error("Unable to unpack: the frames would take more than 512 MiB");
    std::vector<std::uint8_t> frame(vmu_frame_bytes(&packed));
    std::vector<std::uint8_t> scratch(vmu_scratch_size(&packed));
    for (std::uint16_t k = 0; k < packed.frame_count; ++k) {
        vmu_frame_info info;
        check(vmu_frame(&packed, k, &info));
        check(vmu_decode_frame(&packed, k, frame.data(), std::uint32_t(frame.size()), scratch.data(),
                               std::uint32_t(scratch.size())));
        UnpackedFrame out;
        out.words.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint16_t first = frame[i * 2], second = frame[i * 2 + 1];
            out.words[i] = clip.layout.byte_order == ByteOrder::Little ? std::uint16_t(first | second << 8)
                                                                       : std::uint16_t(first << 8 | second);
        }
        if (clip.layout.alpha)
            out.alpha.assign(frame.begin() + std::ptrdiff_t(pixels * 2), frame.end());
        out.delay_ms = info.delay_ms;
        out.method = info.method;
        out.delta = info.delta != 0;
        out.stored_bytes = info.size;
        clip.frames.push_back(std::move(out));
    }
    return clip;
}

}  // namespace velmora
