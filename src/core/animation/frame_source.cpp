/*
 * Picks a decoder for a clip by its file extension, and turns a composited canvas into a Picture.
 * One table links extensions to opener functions, and lookups, the extension list and the WebP
 * special case all rest on it. FrameSource::next() wraps each decoder's decode_next with what the
 * formats share: frame numbers in errors, delay adjustment and the frame limit. A still is made by
 * opening the clip, taking one frame and passing its canvas to picture_of_canvas, except that a
 * still WebP is decoded directly.
 */
#include "core/animation/frame_source.h"

#include "core/animation/apng_frames.h"
#include "core/animation/gif_frames.h"
#include "core/animation/pnm_stream.h"
#include "core/animation/webp_frames.h"
#include "core/ascii.h"
#include "core/error.h"
#include "core/limits.h"
#include "core/formats/webp_still.h"
#include "core/registry.h"
#include "core/system/files.h"
#include "core/system/standard_input.h"

namespace velmora {
namespace {

using Opener = std::unique_ptr<FrameSource> (*)(std::unique_ptr<ByteSource>, const Limits&);

// `open` also serves to identify the format: open_animation_still compares it with
// open_webp_frames.
struct ClipKind {
    std::string_view extension;
    Opener open;
};

// Extensions must be lower case here, since find_clip_kind lowers only the file name's. Their
// order is the order clip_extensions returns.
constexpr ClipKind kClipKinds[] = {
    {"gif", open_gif_frames},
    {"png", open_apng_frames},
    {"apng", open_apng_frames},
    {"webp", open_webp_frames},
};

// Returns a pointer into the constant table, or null for an extension not in it. "A.GIF" finds the
// "gif" entry; only ASCII letters are lowered, whatever the locale.
const ClipKind* find_clip_kind(const std::string& file_name) {
    std::string extension = file_extension(file_name);
    for (char& c : extension)
        c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const ClipKind& kind : kClipKinds)
        if (kind.extension == extension)
            return &kind;
    return nullptr;
}

}  // namespace

// When decoding throws or the clip has ended, the frame count and the last delay stay as they
// were.
bool FrameSource::next() {
    int delay_ms = 0;
    try {
        if (!decode_next(delay_ms))
            return false;
    } catch (const Error& error) {
        // frames_ still counts only finished frames, so the failing one is frames_ + 1.
        throw Error("Frame " + std::to_string(frames_ + 1) + ": " + error.what());
    }
    // kNoDelay is tested first so that a picture without a delay gets 0 instead of being raised
    // like a very short one.
    if (delay_ms == kNoDelay || !timed())
        delay_ms_ = 0;
    else
        delay_ms_ = delay_ms <= kShortestDelayMs ? kRaisedDelayMs : delay_ms;
    // Counted after the frame is composited, so frame 100,000 is accepted and the next one throws.
    if (++frames_ > kMaxFrames)
        throw Error("Too many frames: more than " + std::to_string(kMaxFrames));
    return true;
}

bool is_clip_extension(const std::string& file_name) { return find_clip_kind(file_name) != nullptr; }

std::vector<std::string_view> clip_extensions() {
    std::vector<std::string_view> extensions;
    for (const ClipKind& kind : kClipKinds)
        extensions.push_back(kind.extension);
    return extensions;
}

std::unique_ptr<FrameSource> open_frame_source(const std::string& name, const Limits& limits) {
    // Tested before any file is opened, so "-" is not looked up as a file name.
    if (name == "-")
        return open_pnm_stream(read_standard_input, limits);
    return open_frame_source(std::make_unique<InputFile>(name), name, limits);
}

std::unique_ptr<FrameSource> open_frame_source(std::unique_ptr<ByteSource> bytes, const std::string& file_name,
                                               const Limits& limits) {
    const ClipKind* kind = find_clip_kind(file_name);
    // The kind is settled before the size is checked, so an unknown extension is reported first.
    if (!kind)
        throw Error("Unknown picture extension", ErrorKind::UnknownExtension);
    check_file_size(bytes->size(), limits);
    return kind->open(std::move(bytes), limits);
}

// The canvas is classified first, because the builder has to be told about alpha before it gets
// any row.
Picture picture_of_canvas(const Canvas& canvas, const Placement& placement, int exif_orientation) {
    const Canvas::Opacity opacity = canvas.opacity();
    if (opacity == Canvas::Opacity::Invisible) {
        Picture background_alone;
        background_alone.kind = Kind::PortableNetworkGraphic;
        background_alone.placement = placement;
        return background_alone;
    }
    // An image whose alpha is 255 throughout is drawn as one without alpha: said so at
    // once, the painter need not paint it both ways until its last pixel decides.
    PictureBuilder builder(Kind::PortableNetworkGraphic, placement);
    builder.begin({canvas.width, canvas.height, opacity == Canvas::Opacity::Mixed, 32, exif_orientation});
    // Rows go in from top to bottom between begin() and finish(). There is no mask, as
    // transparency is in the pixels' own alpha.
    for (int y = 0; y < canvas.height; ++y)
        builder.row(y, &canvas.pixels[std::size_t(y) * std::size_t(canvas.width)], nullptr);
    return builder.finish();
}

Picture open_animation_still(const ByteSource& bytes, const std::string& file_name, const Limits& limits,
                             const Placement& placement) {
    if (const ClipKind* kind = find_clip_kind(file_name); kind && kind->open == open_webp_frames) {
        // A still WebP is a picture like any other, not a clip's first canvas: it opens
        // under the still picture limits.
        check_file_size(bytes.size(), limits);
        if (is_webp_still(bytes))
            return picture_of_canvas(decode_webp_still(bytes, limits), placement,
                                     placement.follows_exif ? webp_exif_orientation(bytes) : 0);
    }
    // The opener takes ownership of its source while `bytes` stays the caller's, so it is given a
    // ByteRange over the whole of it.
    const auto source = open_frame_source(std::make_unique<ByteRange>(bytes, 0, bytes.size()), file_name, limits);
    if (!source->next())
        throw Error("Frame 1: the clip has no frame");
    int orientation = 0;
    // The lookup cannot give null here: open_frame_source would have thrown for an unknown
    // extension.
    if (placement.follows_exif && find_clip_kind(file_name)->open == open_webp_frames)
        orientation = webp_exif_orientation(bytes);
    return picture_of_canvas(source->canvas(), placement, orientation);
}

}  // namespace velmora
