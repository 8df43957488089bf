#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/animation/compositor.h"
#include "core/byte_source.h"
#include "core/limits.h"
#include "core/picture.h"
#include "core/placement.h"

namespace velmora {

// More frames than this in a clip, or in what --fps makes of it, are refused: each
// written frame costs a little memory until the whole output takes its name.
inline constexpr std::uint64_t kMaxFrames = 100000;

// An animation or a stream of pictures, handing over one composited canvas at a time.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // Decodes the next frame and composites it onto the canvas; false once the clip has
    // ended (the canvas then still holds the last frame). Throws Error naming the frame,
    // "Frame 17: ...", when the frame cannot be decoded.
    bool next();
    const Canvas& canvas() const { return canvas_now(); }
    // How long the frame last composited shows, in milliseconds.
    int delay_ms() const { return delay_ms_; }
    // Frames composited so far.
    std::uint64_t frames() const { return frames_; }
    // False for a stream of pictures without delays of their own (each delay is 0).
    virtual bool timed() const { return true; }
    // How often the clip asks to be played through, 0 for ever: what it has said so far (a
    // GIF may say it after its first image), so final once next() has returned false.
    virtual std::uint16_t plays() const { return 0; }

protected:
    // Composites the next frame and sets its delay; false at the clip's end.
    virtual bool decode_next(int& delay_ms) = 0;
    virtual const Canvas& canvas_now() const = 0;

private:
    int delay_ms_ = 0;
    std::uint64_t frames_ = 0;
};

// The kinds of clip --frames opens, by extension: "gif", "png", "webp"; "-" is the
// program's standard input, a stream of PNM pictures. Throws Error("Unknown picture
// extension") for any other, Error("Unable to open file ...") when it cannot be read, or
// the container's own error.
std::unique_ptr<FrameSource> open_frame_source(const std::string& name, const Limits& limits = {});
// The same for a clip's bytes (a file the caller opened, or memory), its kind by
// `file_name`'s extension; "-" is not standard input here but an unknown extension.
std::unique_ptr<FrameSource> open_frame_source(std::unique_ptr<ByteSource> bytes, const std::string& file_name,
                                               const Limits& limits = {});

// True for the extensions that open_frame_source takes.
bool is_clip_extension(const std::string& file_name);
// Those extensions, lower case, in the order they are registered.
std::vector<std::string_view> clip_extensions();

// The picture an RGBA PNG of the canvas would give, painted exactly as such a still
// picture is; a canvas with no visible pixel gives an empty picture: the background alone.
// `exif_orientation` is the clip's own (1 to 8, 0 for none), applied where the placement
// follows it.
Picture picture_of_canvas(const Canvas& canvas, const Placement& placement = {}, int exif_orientation = 0);

// A GIF or WebP file as a still picture: its first composited canvas, and for a WebP the
// orientation of its EXIF chunk.
Picture open_animation_still(const std::string& file_name, const Limits& limits = {},
                             const Placement& placement = {});

}  // namespace velmora
