/*
 * Encodes frames into one output by a route the constructor fixes from the encoding: LVGL's
 * images, the packed writer, or text and bytes put straight into the sink. A caller constructs the
 * encoder, calls add() for the frames in order and ends with finish(). Construction may already
 * write, since a clip's C header begins with its frame count, whereas a packed file reaches the
 * sink only in finish(). Each route adds what it wrote to written_. The encoding, the palette and
 * the sink are held by reference or pointer, so they must outlive the encoder.
 */
#include "conversion/frame_encoder.h"

#include <algorithm>
#include <span>

#include "core/encoding/c_source.h"
#include "core/encoding/drawn_mask.h"
#include "core/encoding/library_headers.h"
#include "core/error.h"

namespace velmora {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// `quantiser`: the frame's, which knows the key's code in any format; without it (a clip's
// start) the key's code is known for the formats of channel levels alone.
CFrames c_frames(const Encoding& encoding, const FrameShape& shape, const Palette* palette,
                 const Quantiser* quantiser = nullptr) {
    CFrames frames{encoding.pixels, shape, palette, std::nullopt};
    const PixelFormatInfo& info = encoding.pixels.info();
    if (encoding.pixels.quantise.alpha == AlphaOutput::Key) {
        if (quantiser)
            frames.key_code = quantiser->key_code();
        else if (info.kind == PixelKind::Colour)
            frames.key_code = Quantiser(info, encoding.pixels.quantise).key_code();
    }
    return frames;
}

// A display library's bitmap: Adafruit GFX's header, or an X bitmap.
std::string library_bitmap(const Encoding& encoding, const BoxFrame& frame, std::span<const std::uint8_t> bytes,
                           const Palette* palette, const std::string& identifier) {
    const FrameShape& shape = frame.shape();
    // Only the first plane goes into a bitmap; for GFX, transparency travels in the separate mask,
    // which stays empty when the encoding has no alpha output.
    const std::span<const std::uint8_t> first = bytes.first(shape.planes.front().bytes());
    if (encoding.format == Format::Xbm)
        return xbm_file(shape.width, shape.height, first, identifier);
    const std::vector<std::uint8_t> mask =
        encoding.pixels.quantise.alpha == AlphaOutput::None ? std::vector<std::uint8_t>() : drawn_mask(frame);
    return gfx_header(c_frames(encoding, shape, palette, &frame.quantiser()), first, mask, identifier);
}

}  // namespace

std::string frame_suffix(const Encoding& encoding) {
    if (is_lvgl(encoding.format))
        return encoding.format == Format::LvglBin ? ".bin" : ".c";
    if (encoding.format == Format::C || encoding.format == Format::Gfx)
        return ".h";
    if (encoding.format == Format::Xbm)
        return ".xbm";
    // Tested after the C and LVGL formats, which keep their own suffix when compressed: a packed
    // file written as C source is still a ".h".
    if (encoding.compression)
        return kPackedSuffix;
    return "." + std::string(encoding.pixels.info().name);
}

PackedLayout packed_layout(const Encoding& encoding, const FrameShape& shape, const Palette* palette) {
    PackedLayout layout;
    layout.width = shape.width;
    layout.height = shape.height;
    layout.format = encoding.pixels.format;
    layout.alpha_plane = encoding.pixels.quantise.alpha == AlphaOutput::A8;
    layout.pack = encoding.pixels.layout;
    // The palette is copied into the layout, and only for a format that uses one, so a palette
    // passed along with a direct-colour format is ignored.
    if (palette && encoding.pixels.info().has_palette())
        layout.palette = *palette;
    return layout;
}

PackSettings pack_settings(const Encoding& encoding) {
    PackSettings settings;
    settings.compression = encoding.compression.value_or(Compression::Rle);
    settings.delta = encoding.delta;
    return settings;
}

FrameEncoder::FrameEncoder(const Encoding& encoding, const FrameShape& shape, const Palette* palette,
                           const std::string& identifier, std::optional<std::uint64_t> clip_frames, ByteSink& output)
    : encoding_(encoding), shape_(shape), palette_(palette), identifier_(identifier), clip_frames_(clip_frames),
      output_(output) {
    // LVGL comes first because it applies the compression itself; tested later, a compressed LVGL
    // run would end up in the packed writer.
    if (is_lvgl(encoding.format))
        lvgl_.emplace(encoding, identifier, clip_frames.has_value(), output);
    else if (encoding.compression)
        packed_.emplace(packed_layout(encoding, shape, palette), pack_settings(encoding));
    else if (encoding.format == Format::C && clip_frames)
        write(c_clip_start(c_frames(encoding_, shape_, palette_), identifier_, *clip_frames));
}

void FrameEncoder::write(const std::string& text) {
    output_.write(bytes_of(text));
    written_ += text.size();
}

void FrameEncoder::add(const BoxFrame& frame, int delay_ms) {
    if (lvgl_) {
        written_ += lvgl_->add(frame, delay_ms);
    } else if (!packed_ && encoding_.format == Format::Raw) {
        frame.write(output_);
        // Counted from the shape given at construction, so the frames added must have that same
        // shape.
        written_ += shape_.bytes();
    } else {
        const std::vector<std::uint8_t> bytes = frame.all();
        if (packed_) {
            // The packed writer takes 16-bit delays: 70,000 ms becomes 65,535 and a negative delay
            // 0.
            packed_->add({bytes, std::uint16_t(std::clamp(delay_ms, 0, 65535))});
        } else if (encoding_.format == Format::Gfx || encoding_.format == Format::Xbm) {
            if (index_ > 0)
                throw Error("A library's bitmap file holds one frame: write a clip's frames with -d");
            write(library_bitmap(encoding_, frame, bytes, palette_, identifier_));
        } else if (clip_frames_) {
            // The last frame is recognised by the announced count: of 3 frames, the one at index
            // 2. The caller must therefore add exactly as many as it announced.
            write(c_clip_frame(c_frames(encoding_, shape_, palette_), bytes, index_, index_ + 1 == *clip_frames_));
        } else {
            write(c_frame_header(c_frames(encoding_, shape_, palette_, &frame.quantiser()), bytes, identifier_));
        }
    }
    delays_.push_back(std::uint32_t(std::max(delay_ms, 0)));
    ++index_;
}

void FrameEncoder::finish(std::uint32_t plays) {
    if (lvgl_) {
        written_ += lvgl_->finish();
    } else if (packed_) {
        // The play count has to be set before the writer's finish() builds the file; the other
        // routes ignore `plays`.
        packed_->set_plays(plays);
        const std::vector<std::uint8_t> file = packed_->finish();
        if (encoding_.format == Format::C) {
            // Goes through write(), so bytes_written() counts the C text, not the smaller packed
            // file inside it.
            write(c_packed_header(file, identifier_));
        } else {
            output_.write(file);
            written_ += file.size();
        }
    } else if (encoding_.format == Format::C && clip_frames_) {
        write(c_clip_end(c_frames(encoding_, shape_, palette_), identifier_, delays_));
    }
}

}  // namespace velmora
