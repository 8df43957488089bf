/*
 * Paints a sequence of frames onto one canvas, clipping each to its edges. Starting a frame first
 * applies the previous frame's disposal, then sets the rectangle, clip and blend that the row
 * calls after it read. Those calls turn frame coordinates into canvas coordinates and drop what
 * falls outside. The canvas can be read between frames because a disposal waits until the next
 * frame starts.
 */
#include "core/animation/compositor.h"

#include <algorithm>
#include <string>

#include "core/error.h"

namespace velmora {

namespace {

// Every pixel of every frame passes here: GCC's default cost model at -O2 would leave the
// loop scalar, so it is asked to vectorise it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
void and_or(const std::uint32_t* __restrict pixels, std::size_t count, std::uint32_t& all, std::uint32_t& any) {
    // All ones and zero are the neutral values of AND and OR, so a count of 0 returns them
    // unchanged.
    std::uint32_t a = 0xFFFFFFFFu, o = 0;
    for (std::size_t i = 0; i < count; ++i) {
        a &= pixels[i];
        o |= pixels[i];
    }
    all = a;
    any = o;
}

}  // namespace

// The AND of all pixels keeps a top byte of 0xFF only if each alpha is 255, and the OR keeps 0
// only if each is 0. Alphas 255 and 128 give 0x80 and 0xFF, hence Mixed.
Canvas::Opacity Canvas::opacity() const {
    std::uint32_t all = 0xFFFFFFFFu, any = 0;
    and_or(pixels.data(), pixels.size(), all, any);
    if ((any >> 24) == 0)
        return Opacity::Invisible;
    return (all >> 24) == 0xFF ? Opacity::Opaque : Opacity::Mixed;
}

std::uint32_t blend_over(std::uint32_t source, std::uint32_t destination) {
    const std::uint32_t source_alpha = source >> 24;
    if (source_alpha == 255)
        return source;
    if (source_alpha == 0)
        return destination;
    const std::uint32_t destination_alpha = destination >> 24;
    // Weights out of 255 x 255; at most 255 x 255 x 255 x 2 per channel sum, well within 32 bits.
    const std::uint32_t source_weight = source_alpha * 255;
    // Alpha 128 over an opaque pixel gives weights 128 x 255 = 32640 and 255 x 127 = 32385, total
    // 65025, so the result's alpha is 255 and a channel of 200 over 100 becomes 150. The total is
    // never 0, since a source alpha of 0 has already returned.
    const std::uint32_t destination_weight = destination_alpha * (255 - source_alpha);
    const std::uint32_t total = source_weight + destination_weight;
    std::uint32_t result = ((total + 127) / 255) << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF;
        const std::uint32_t d = (destination >> shift) & 0xFF;
        result |= ((s * source_weight + d * destination_weight + total / 2) / total) << shift;
    }
    return result;
}

Compositor::Compositor(std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0)
        throw Error("The animation's canvas is empty");
    if (std::uint64_t(width) * std::uint64_t(height) > kMaxCanvasPixels)
        throw Error("Animation too large: a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels (at most " + std::to_string(kMaxCanvasPixels) + " in all)");
    canvas_.width = int(width);
    canvas_.height = int(height);
    canvas_.pixels.assign(std::size_t(width) * std::size_t(height), 0);
}

// A rectangle wholly outside the canvas has both edges clamped to the same value: x = 120 and
// width 30 on a canvas 100 wide gives x0 = x1 = 100.
bool Compositor::Clip::empty() const { return x0 == x1 || y0 == y1; }

void Compositor::dispose() {
    if (!framed_ || clip_.empty())
        return;
    const int clip_width = clip_.x1 - clip_.x0;
    for (int y = clip_.y0; y < clip_.y1; ++y) {
        std::uint32_t* out = &canvas_.pixels[std::size_t(y) * std::size_t(canvas_.width) + std::size_t(clip_.x0)];
        if (disposal_ == Disposal::Clear)
            std::fill_n(out, clip_width, 0u);
        else if (disposal_ == Disposal::Restore)
            std::copy_n(&saved_[std::size_t(y - clip_.y0) * std::size_t(clip_width)], clip_width, out);
    }
    // The copy is needed for one disposal only; shrinking asks for its memory back, which clear()
    // alone would keep.
    saved_.clear();
    saved_.shrink_to_fit();
}

void Compositor::begin_frame(const FrameRect& rect, Blend blend, Disposal disposal) {
    // This has to come first: it works from the previous frame's clip_ and disposal_, which are
    // overwritten below, and a Restore frame must save the canvas as that disposal leaves it.
    dispose();
    rect_ = rect;
    blend_ = blend;
    disposal_ = disposal;
    framed_ = true;
    const auto clamp_x = [&](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, canvas_.width)); };
    const auto clamp_y = [&](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, canvas_.height)); };
    // The sums are made in 64 bits and then clamped: x = -10 with width 50 on a canvas 240 wide
    // gives columns 0 to 40, the end excluded.
    clip_ = {clamp_x(rect.x), clamp_x(rect.x + rect.width), clamp_y(rect.y), clamp_y(rect.y + rect.height)};
    if (disposal == Disposal::Restore && !clip_.empty()) {
        const int clip_width = clip_.x1 - clip_.x0;
        saved_.resize(std::size_t(clip_width) * std::size_t(clip_.y1 - clip_.y0));
        for (int y = clip_.y0; y < clip_.y1; ++y)
            std::copy_n(&canvas_.pixels[std::size_t(y) * std::size_t(canvas_.width) + std::size_t(clip_.x0)],
                        clip_width, &saved_[std::size_t(y - clip_.y0) * std::size_t(clip_width)]);
    }
}

void Compositor::begin(const ImageHeader& header) {
    if (header.width > rect_.width || header.height > rect_.height)
        throw Error("The frame's image is larger than its rectangle");
}

void Compositor::row(int y, const std::uint32_t* pixels, const std::uint8_t*) { put(y, 0, 1, pixels); }

void Compositor::scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t*) {
    put(y, first, step, pixels);
}

void Compositor::indexed_row(int y, const std::uint8_t* indices, const std::uint32_t* palette, bool any_transparent) {
    const std::int64_t canvas_y = rect_.y + y;
    if (y < 0 || y >= rect_.height || canvas_y < clip_.y0 || canvas_y >= clip_.y1)
        return;
    // These are frame columns, not canvas columns: with rect_.x = -10 and clip_.x0 = 0 the row
    // starts at its index 10, which lands on canvas column 0.
    const std::int64_t begin = std::max<std::int64_t>(0, clip_.x0 - rect_.x);
    const std::int64_t end = std::min<std::int64_t>(rect_.width, clip_.x1 - rect_.x);
    if (begin >= end)
        return;
    std::uint32_t* out = &canvas_.pixels[std::size_t(canvas_y) * std::size_t(canvas_.width) + std::size_t(rect_.x + begin)];
    const std::uint8_t* in = indices + begin;
    const std::size_t count = std::size_t(end - begin);
    // With no transparent entry in the palette, Over gives the same result as Replace, so the
    // plain lookup serves both.
    if (blend_ == Blend::Replace || !any_transparent) {
        for (std::size_t x = 0; x < count; ++x)
            out[x] = palette[in[x]];
    } else {
        for (std::size_t x = 0; x < count; ++x) {
            // Written without a branch: the transparent pixels of a clip's frames come and
            // go with what changed, which no branch predictor follows.
            const std::uint32_t pixel = palette[in[x]];
            out[x] = (pixel >> 24) ? pixel : out[x];
        }
    }
}

void Compositor::put(int y, int first, int step, const std::uint32_t* pixels) {
    const std::int64_t canvas_y = rect_.y + y;
    if (y < 0 || y >= rect_.height || canvas_y < clip_.y0 || canvas_y >= clip_.y1)
        return;
    // This points at the start of the canvas row, not of the frame, because rect_.x may be
    // negative; rect_.x + x is inside the row once x has been raised to the clip's left edge.
    std::uint32_t* out = &canvas_.pixels[std::size_t(canvas_y) * std::size_t(canvas_.width)];
    // The frame's columns that land inside the clip, on the step's grid.
    std::int64_t x = std::max<std::int64_t>(first, clip_.x0 - rect_.x);
    // Rounds up to the next column of the grid, so that clipping does not shift it: first = 2,
    // step = 8 and a clip starting at frame column 5 give 2 + (3 + 7) / 8 * 8 = 10.
    if (x > first)
        x = first + (x - first + step - 1) / step * step;
    const std::int64_t end = std::min<std::int64_t>(rect_.width, clip_.x1 - rect_.x);
    if (blend_ == Blend::Replace) {
        // The source is indexed by frame column too, so with a step above 1 the entries between
        // grid columns are not read.
        for (; x < end; x += step)
            out[rect_.x + x] = pixels[x];
    } else {
        // Most pixels of most clips are opaque or fully transparent: those take no blend.
        for (; x < end; x += step) {
            const std::uint32_t alpha = pixels[x] >> 24;
            if (alpha == 255)
                out[rect_.x + x] = pixels[x];
            else if (alpha != 0)
                out[rect_.x + x] = blend_over(pixels[x], out[rect_.x + x]);
        }
    }
}

}  // namespace velmora
