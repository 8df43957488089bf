#pragma once

#include <cstdint>
#include <vector>

#include "core/image_sink.h"
#include "core/limits.h"

namespace velmora {

// The largest canvas an animation may declare (1920 x 1080 fits): the canvas, the saved
// part of it, a decoded frame and a decoder's own copy of it take 8 MiB each at most, so
// that a clip stays within 64 MiB.
inline constexpr std::uint64_t kMaxCanvasPixels = std::uint64_t(1) << 21;

// An animation's canvas: width x height pixels 0xAABBGGRR, row-major from the top-left.
struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    // Invisible: every pixel's alpha is 0; Opaque: every one's is 255.
    enum class Opacity { Invisible, Opaque, Mixed };
    Opacity opacity() const;
};

// How a frame's pixels meet the canvas: Replace writes them as they are (alpha
// included), Over blends them over what the canvas holds (a transparent pixel leaves it).
enum class Blend { Replace, Over };
// What happens to the frame's rectangle before the next frame: Keep leaves it, Clear makes
// it transparent, Restore puts back what it held before the frame.
enum class Disposal { Keep, Clear, Restore };

// Where a frame goes on the canvas; it may reach outside, and is clipped there.
struct FrameRect {
    std::int64_t x = 0;
    std::int64_t y = 0;
    int width = 0;
    int height = 0;
};

// Paints frames onto one canvas, each with its blend and disposal. A frame's disposal is
// applied when the next frame begins, so the canvas after a frame is what is on screen
// while the frame shows. Memory: the canvas, and for a frame that restores, a copy of the
// part of the canvas its rectangle covers.
class Compositor final : public ImageSink {
public:
    // A fully transparent canvas. Throws Error when it is empty or larger than
    // kMaxCanvasPixels.
    Compositor(std::int64_t width, std::int64_t height);

    // Starts a frame (its rows follow through the ImageSink interface, in frame
    // coordinates): the previous frame's disposal is applied first.
    void begin_frame(const FrameRect& rect, Blend blend, Disposal disposal);

    // ImageSink: the frame's pixels; begin() checks the decoded size against the rectangle
    // (a reader's image smaller than its rectangle leaves the rest untouched).
    void begin(const ImageHeader& header) override;
    void row(int y, const std::uint32_t* pixels, const std::uint8_t* mask = nullptr) override;
    void scattered(int y, int first, int step, const std::uint32_t* pixels,
                   const std::uint8_t* mask = nullptr) override;
    // A row of palette indices, each pixel its palette entry. Every entry is opaque or
    // wholly transparent (alpha 0), so it is what row() would make of the looked-up
    // pixels, without their copy; `any_transparent` says whether an entry is transparent.
    void indexed_row(int y, const std::uint8_t* indices, const std::uint32_t* palette, bool any_transparent);

    const Canvas& canvas() const { return canvas_; }

private:
    struct Clip {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the rectangle's part inside the canvas
        bool empty() const;
    };
    void dispose();
    void put(int y, int first, int step, const std::uint32_t* pixels);

    Canvas canvas_;
    FrameRect rect_;
    Clip clip_;
    Blend blend_ = Blend::Replace;
    Disposal disposal_ = Disposal::Keep;
    bool framed_ = false;
    std::vector<std::uint32_t> saved_;  // the clip's pixels before a Restore frame
};

// Non-premultiplied "over": the source's colour weighted by its alpha, the destination's
// by its own alpha times what the source leaves; rounded once.
std::uint32_t blend_over(std::uint32_t source, std::uint32_t destination);

}  // namespace velmora
