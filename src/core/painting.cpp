#include "core/painting.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace velmora {
namespace {

constexpr TColor kColorBits = 0x00FFFFFFu;

// Premultiplies (truncating) and composes source-over onto the background. The
// background's share, background x (255 - alpha) / 255, is rounded to the nearest integer,
// so an opaque pixel keeps its colour and a transparent one gives the background exactly.
TColor blend_over(std::uint32_t pixel, TColor background) {
    const std::uint32_t alpha = pixel >> 24;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        const std::uint32_t back = (background >> shift) & 0xFF;
        const std::uint32_t value = channel * alpha / 255 + (back * (255 - alpha) + 127) / 255;
        result |= value << shift;
    }
    return result;
}

}  // namespace

Size destination_size(int picture_width, int picture_height, int box_width, int box_height) {
    if (picture_width <= box_width && picture_height <= box_height)
        return {picture_width, picture_height};
    if (picture_width <= 0 || picture_height <= 0)
        return {box_width, box_height};
    std::int64_t w = box_width;
    std::int64_t h = std::int64_t(picture_height) * w / picture_width;
    if (h > box_height) {
        h = box_height;
        w = std::int64_t(picture_width) * h / picture_height;
    }
    return {int(w), int(h)};
}

bool blends_with_alpha(const Image& image) {
    if (!image.has_alpha)
        return false;
    BlendRule rule;
    for (std::uint32_t pixel : image.pixels)
        rule.see(pixel >> 24);
    return rule.blends();
}

namespace {

// The part of a rectangle of a width x height grid that an orientation maps it to.
Rect oriented_rect(Rect rect, int width, int height, Orientation orientation) {
    int x0 = rect.left, y0 = rect.top, x1 = rect.left + rect.width - 1, y1 = rect.top + rect.height - 1;
    orientation.map(width, height, x0, y0);
    orientation.map(width, height, x1, y1);
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0) + 1, std::abs(y1 - y0) + 1};
}

Size turned(Size size, Orientation orientation) {
    return orientation.swaps_sides() ? Size{size.height, size.width} : size;
}

}  // namespace

std::vector<TColor> oriented(std::vector<TColor> pixels, int width, int height, Orientation orientation) {
    if (orientation == Orientation{})
        return pixels;
    const Size size = turned({width, height}, orientation);
    std::vector<TColor> out(pixels.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int to_x = x, to_y = y;
            orientation.map(width, height, to_x, to_y);
            out[std::size_t(to_y) * std::size_t(size.width) + std::size_t(to_x)] =
                pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        }
    return out;
}

ImagePainter::ImagePainter(const ImageHeader& header, bool draws_with_mask, const Placement& placement)
    : header_(header),
      draws_with_mask_(draws_with_mask),
      placement_(placement),
      orientation_(placement.follows_exif ? Orientation::from_exif(header.exif_orientation).then(placement.orientation)
                                          : placement.orientation) {
    // The fitted picture and its part inside the target, first as shown (turned), then
    // unturned, as the rows arrive.
    const Size fitted = fitted_size(turned({header.width, header.height}, orientation_).width,
                                    turned({header.width, header.height}, orientation_).height, placement.target,
                                    placement.fit);
    if (fitted.width <= 0 || fitted.height <= 0)
        return;
    const Size offset = anchored_offset(fitted, placement.target, placement.anchor);
    const int left = std::max(0, -offset.width), top = std::max(0, -offset.height);
    const int right = std::min(fitted.width, placement.target.width - offset.width);
    const int bottom = std::min(fitted.height, placement.target.height - offset.height);
    if (right <= left || bottom <= top)
        return;
    shown_ = {offset.width + left, offset.height + top, right - left, bottom - top};
    destination_ = turned(fitted, orientation_);
    window_ = oriented_rect({left, top, right - left, bottom - top}, fitted.width, fitted.height, orientation_.inverse());
    same_size_ = destination_ == Size{header.width, header.height};
    grown_ = {std::max(header.width, destination_.width), std::max(header.height, destination_.height)};

    const Orientation back = orientation_.inverse();
    const Size source_shown = turned({header.width, header.height}, orientation_);
    // The source pixel of a pixel of a grid of that size (unturned), chosen on the picture
    // as shown: at shown x source size / grid size.
    auto source_of = [&](Size grid, int x, int y) {
        const Size grid_shown = turned(grid, orientation_);
        orientation_.map(grid.width, grid.height, x, y);
        int source_x = int(std::int64_t(x) * source_shown.width / grid_shown.width);
        int source_y = int(std::int64_t(y) * source_shown.height / grid_shown.height);
        back.map(source_shown.width, source_shown.height, source_x, source_y);
        return std::pair{source_x, source_y};
    };
    if (grown_.width > header.width)
        for (int x = 0; x < grown_.width; ++x)
            grown_column_.push_back(source_of(grown_, x, 0).first);
    if (grown_.height > header.height) {
        for (int y = 0; y < grown_.height; ++y)
            grown_rows_.emplace_back(source_of(grown_, 0, y).second, y);
        std::sort(grown_rows_.begin(), grown_rows_.end());
    }

    const std::size_t count = std::size_t(window_.width) * std::size_t(window_.height);
    if (same_size_)
        opaque_.assign(count, 0);
    else if (placement.keeps_alpha)
        alpha_shrink_.emplace(grown_.width, grown_.height, destination_, window_);
    else
        shrink_.emplace(grown_.width, grown_.height, destination_, window_);
    if (header.has_alpha && !placement.keeps_alpha) {
        blended_.assign(count, 0);
        // Each shown pixel takes the picture's pixel at shown x source size / shown size,
        // counted on the picture as shown: so a turned or mirrored stretch drops and
        // repeats the rows and columns that the stretch of the turned picture would.
        for (int x = window_.left; x < window_.left + window_.width; ++x)
            source_column_.push_back(source_of(destination_, x, window_.top).first);
        for (int y = window_.top; y < window_.top + window_.height; ++y)
            source_row_.emplace_back(source_of(destination_, window_.left, y).second, y - window_.top);
        std::sort(source_row_.begin(), source_row_.end());
    }
}

// Every pixel that the mask marks transparent becomes the background, opaque, before any
// scaling: at its own size it leaves the background as it was, and a shrink averages it
// in as background. Where alpha is kept it becomes transparent instead, and a picture
// without alpha is opaque.
const std::uint32_t* ImagePainter::prepared(const std::uint32_t* pixels, const std::uint8_t* mask, int first, int step) {
    const bool masks = mask && draws_with_mask_;
    const bool opaque = placement_.keeps_alpha && !header_.has_alpha;
    if (!masks && !opaque)
        return pixels;
    const std::uint32_t hidden = placement_.keeps_alpha ? 0u : placement_.background | 0xFF000000u;
    scratch_.resize(std::size_t(header_.width));
    for (int x = first; x < header_.width; x += step) {
        const std::uint32_t pixel = opaque ? pixels[x] | 0xFF000000u : pixels[x];
        scratch_[std::size_t(x)] = masks && mask[x] ? hidden : pixel;
    }
    return scratch_.data();
}

void ImagePainter::copy_row(int y, const std::uint32_t* pixels, int first, int step) {
    if (y < window_.top || y >= window_.top + window_.height)
        return;
    TColor* out = &opaque_[std::size_t(y - window_.top) * std::size_t(window_.width)];
    int x = window_.left;
    if (x < first)
        x = first;
    else if ((x - first) % step != 0)
        x += step - (x - first) % step;
    for (; x < window_.left + window_.width; x += step) {
        const std::uint32_t pixel = pixels[x];
        // A transparent pixel's colour is not kept: it would show in no frame.
        if (placement_.keeps_alpha)
            out[x - window_.left] = pixel >> 24 ? pixel : 0;
        else
            out[x - window_.left] = pixel & kColorBits;
    }
}

// The blend stretches without averaging: each window pixel takes its source pixel, so
// rows and columns are dropped or repeated. Source row y feeds the window rows whose
// source row it is.
void ImagePainter::blend_row(int y, const std::uint32_t* pixels, int first, int step) {
    const auto rows = std::equal_range(source_row_.begin(), source_row_.end(), std::pair{y, 0},
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto row = rows.first; row != rows.second; ++row) {
        TColor* out = &blended_[std::size_t(row->second) * std::size_t(window_.width)];
        for (int x = 0; x < window_.width; ++x) {
            const int source = source_column_[std::size_t(x)];
            if (source >= first && (source - first) % step == 0)
                out[x] = blend_over(pixels[source], placement_.background);
        }
    }
}

// Where a stretch enlarges, a source row stands for several grown rows and a source
// column for several grown columns, chosen as for the blended stretch (see the
// constructor), so the area average of the grown picture repeats pixels.
void ImagePainter::shrink_row(int y, const std::uint32_t* pixels, int first, int step) {
    const bool wider = grown_.width > header_.width;
    const std::uint32_t* row = pixels;
    columns_.clear();
    if (wider) {
        grown_row_.resize(std::size_t(grown_.width));
        for (int x = 0; x < grown_.width; ++x) {
            const int source = grown_column_[std::size_t(x)];
            if (source >= first && (source - first) % step == 0) {
                grown_row_[std::size_t(x)] = pixels[source];
                columns_.push_back(x);
            }
        }
        row = grown_row_.data();
    } else if (alpha_shrink_) {
        for (int x = first; x < header_.width; x += step)
            columns_.push_back(x);
    }
    const bool whole = step == 1 && int(columns_.size()) == (wider ? grown_.width : header_.width);
    auto add = [&](int k) {
        if (alpha_shrink_)
            alpha_shrink_->add(k, columns_, row);
        else if (!wider)
            step == 1 ? shrink_->add_row(k, row) : shrink_->add_scattered(k, first, step, row);
        else if (whole)
            shrink_->add_row(k, row);
        else
            for (const int x : columns_)
                shrink_->add_scattered(k, x, grown_.width, row);
    };
    if (grown_.height == header_.height) {
        add(y);
        return;
    }
    const auto rows = std::equal_range(grown_rows_.begin(), grown_rows_.end(), std::pair{y, 0},
                                       [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto k = rows.first; k != rows.second; ++k)
        add(k->second);
}

// The blend rule judges the alpha the reader decoded: a mask has made the pixels it
// hides opaque by now, which would turn an image of alpha 0 and 255 opaque.
void ImagePainter::paint(int y, const std::uint32_t* decoded, const std::uint32_t* pixels, int first, int step) {
    if (header_.has_alpha) {
        for (int x = first; x < header_.width; x += step)
            rule_.see(decoded[x] >> 24);
        if (!placement_.keeps_alpha)
            blend_row(y, pixels, first, step);
    }
    if (same_size_)
        copy_row(y, pixels, first, step);
    else
        shrink_row(y, pixels, first, step);
}

void ImagePainter::row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (paints())
        paint(y, pixels, prepared(pixels, mask, 0, 1), 0, 1);
}

void ImagePainter::scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (paints())
        paint(y, pixels, prepared(pixels, mask, first, step), first, step);
}

// A pixel that one painter never painted is 0 in its buffers, so adding them keeps the
// pixel that the other painted.
void ImagePainter::merge(ImagePainter&& other) {
    rule_.merge(other.rule_);
    for (std::size_t i = 0; i < opaque_.size(); ++i)
        opaque_[i] += other.opaque_[i];
    for (std::size_t i = 0; i < blended_.size(); ++i)
        blended_[i] += other.blended_[i];
    if (shrink_)
        shrink_->merge(std::move(*other.shrink_));
    if (alpha_shrink_)
        alpha_shrink_->merge(*other.alpha_shrink_);
}

PaintedImage ImagePainter::finish() {
    PaintedImage painted;
    if (!paints())
        return painted;
    std::vector<TColor> pixels;
    if (header_.has_alpha && !placement_.keeps_alpha && rule_.blends())
        pixels = std::move(blended_);
    else if (same_size_)
        pixels = std::move(opaque_);
    else if (alpha_shrink_)
        pixels = alpha_shrink_->result();
    else
        pixels = shrink_->result();
    painted.pixels = oriented(std::move(pixels), window_.width, window_.height, orientation_);
    painted.size = {shown_.width, shown_.height};
    painted.left = shown_.left;
    painted.top = shown_.top;
    return painted;
}

}  // namespace velmora
