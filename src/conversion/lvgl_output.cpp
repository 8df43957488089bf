/*
 * Turns frames into LVGL images and writes them as C source or as a .bin. Each add() builds the
 * frame's palette and image, then writes it at once; a clip in C source also gets an opening
 * before its first image and, from finish(), a closing part with the delays collected on the way.
 * Both calls return the bytes they wrote, which the caller adds up.
 */
#include "conversion/lvgl_output.h"

#include <algorithm>
#include <span>

#include "core/encoding/lvgl_source.h"
#include "core/error.h"

namespace velmora {

bool is_lvgl(Format format) { return format == Format::Lvgl || format == Format::LvglBin || format == Format::Lvgl8; }

LvglVersion lvgl_version(Format format) { return format == Format::Lvgl8 ? LvglVersion::V8 : LvglVersion::V9; }

LvglCompression lvgl_compression(const Encoding& encoding) {
    if (!encoding.compression)
        return LvglCompression::None;
    return *encoding.compression == Compression::Lz4 ? LvglCompression::Lz4 : LvglCompression::Rle;
}

LvglOutput::LvglOutput(const Encoding& encoding, const std::string& identifier, bool clip, ByteSink& output)
    : encoding_(encoding), format_(lvgl_format(encoding.pixels, lvgl_version(encoding.format))), identifier_(identifier),
      clip_(clip), output_(output) {
    // Refused at construction, before anything has reached the sink.
    if (clip && encoding.format == Format::LvglBin)
        throw Error("An LVGL .bin holds one image: write a clip's frames with -d");
}

std::uint64_t LvglOutput::write(const std::string& text) {
    output_.write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    return text.size();
}

std::uint64_t LvglOutput::add(const BoxFrame& frame, int delay_ms) {
    // The palette comes from this frame's own quantiser, so the images of a clip may differ in
    // theirs.
    const std::vector<std::uint8_t> palette = lvgl_palette(format_, frame.quantiser(), encoding_.pixels.layout);
    const LvglImage image = lvgl_image(format_, frame.shape(), palette, frame.all(), lvgl_compression(encoding_));
    delays_.push_back(std::uint32_t(std::max(delay_ms, 0)));
    if (encoding_.format == Format::LvglBin) {
        const std::vector<std::uint8_t> file = lvgl_bin(image);
        output_.write(file);
        return file.size();
    }
    if (!clip_)
        return write(lvgl_c_image(image, identifier_));
    std::uint64_t written = 0;
    // The opening is made from an image, so it has to wait for the first frame and cannot be
    // written by the constructor.
    if (index_ == 0)
        written += write(lvgl_c_clip_start(image));
    return written + write(lvgl_c_clip_frame(image, identifier_, index_++));
}

std::uint64_t LvglOutput::finish() {
    // Without a frame the opening was never written, so there is nothing to close.
    if (!clip_ || delays_.empty())
        return 0;
    return write(lvgl_c_clip_end(identifier_, delays_));
}

}  // namespace velmora
