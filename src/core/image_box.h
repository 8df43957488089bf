#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "core/color.h"
#include "core/framebuffer.h"
#include "core/picture.h"

namespace velmora {

// A surface whose pixels can be read; reads outside what it can supply give kInvalidColor.
class Surface {
public:
    virtual ~Surface() = default;
    virtual TColor Pixels(int x, int y) const = 0;
    // Row y's pixels at x = 0 .. out.size() - 1, each as Pixels(x, y) gives it.
    virtual void read_row(int y, std::span<TColor> out) const {
        for (std::size_t x = 0; x < out.size(); ++x)
            out[x] = Pixels(int(x), y);
    }
};

// The preview box: the picture holder, its two surfaces and its painting.
class ImageBox {
public:
    static constexpr int kWidth = Framebuffer::kWidth;
    static constexpr int kHeight = Framebuffer::kHeight;

    ImageBox();
    ~ImageBox();
    ImageBox(const ImageBox&) = delete;
    ImageBox& operator=(const ImageBox&) = delete;

    // The surface pixel reads go to at this moment: a bitmap picture's own pixels, or
    // the box's framebuffer for every other kind and for any picture painted with a
    // placement other than the box's (the framebuffer then has the placement's size). While the holder is empty, the fetch
    // first stores the black 176 x 220 blank picture (a picture change).
    const Surface& Canvas();

    // Replaces the held picture (a picture change).
    void set_picture(Picture picture);
    const std::optional<Picture>& picture() const { return picture_; }

    // Called after every picture change; the window uses it to ask for a repaint.
    void on_picture_changed(std::function<void()> callback) { picture_changed_ = std::move(callback); }
    bool needs_repaint() const { return needs_repaint_; }

    // Paints the framebuffer as the window does: background, then the picture.
    void paint();
    const Framebuffer& framebuffer() const { return framebuffer_; }

private:
    class PictureSurface;
    class WindowSurface;
    void picture_changed();

    std::optional<Picture> picture_;
    Framebuffer framebuffer_;
    bool needs_repaint_ = true;
    std::function<void()> picture_changed_;
    std::unique_ptr<PictureSurface> picture_surface_;
    std::unique_ptr<WindowSurface> window_surface_;
};

}  // namespace velmora
