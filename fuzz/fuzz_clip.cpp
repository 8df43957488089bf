// One frame source, every frame decoded, composited and painted as the converter does;
// the source picked at build time by FUZZ_CLIP.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/animation/apng_frames.h"
#include "core/animation/gif_frames.h"
#include "core/animation/pnm_stream.h"
#include "core/animation/webp_frames.h"
#include "core/byte_source.h"
#include "core/error.h"
#include "core/formats/webp_still.h"

namespace {

// The input, owned by the source as a file would be.
class Copy final : public velmora::ByteSource {
public:
    explicit Copy(std::span<const std::uint8_t> data) : bytes_(data.begin(), data.end()), view_(bytes_) {}
    std::uint64_t size() const override { return view_.size(); }
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> buffer) const override {
        return view_.read_at(offset, buffer);
    }

private:
    std::vector<std::uint8_t> bytes_;
    velmora::MemorySource view_;
};

std::unique_ptr<velmora::FrameSource> open(std::span<const std::uint8_t> data) {
    constexpr std::string_view kind = FUZZ_CLIP;
    if (kind == "gif")
        return velmora::open_gif_frames(std::make_unique<Copy>(data));
    if (kind == "apng")
        return velmora::open_apng_frames(std::make_unique<Copy>(data));
    if (kind == "webp")
        return velmora::open_webp_frames(std::make_unique<Copy>(data));
    return velmora::open_pnm_stream([data, at = std::size_t(0)](std::span<std::uint8_t> buffer) mutable {
        const std::size_t count = std::min({buffer.size(), data.size() - at, std::size_t(7)});
        std::copy_n(data.begin() + std::ptrdiff_t(at), count, buffer.begin());
        at += count;
        return count;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A still WebP is also a picture of its own, as --all-kinds opens it.
    if (std::string_view(FUZZ_CLIP) == "webp") {
        try {
            const velmora::MemorySource file(std::span<const std::uint8_t>(data, size));
            if (velmora::is_webp_still(file))
                (void)velmora::picture_of_canvas(velmora::decode_webp_still(file, {}));
        } catch (const velmora::Error&) {
        }
    }
    try {
        const auto source = open(std::span<const std::uint8_t>(data, size));
        // A few frames are painted; the rest are decoded and composited only, as the
        // painting of one canvas is the still path that fuzz_open covers.
        while (source->next()) {
            if (source->frames() <= 3)
                (void)velmora::picture_of_canvas(source->canvas());
        }
    } catch (const velmora::Error&) {
    }
    return 0;
}
