#include "core/painting.h"

#include <algorithm>
#include <cstdint>
#include <new>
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

// Along one axis, a source pixel is `dst` units long and a destination pixel `src` units,
// so every overlap is a whole number. Source index i covers destination indices
// first .. last of this range.
struct Span {
    std::int64_t first, last;
};
Span destinations_of(std::int64_t i, std::int64_t src, std::int64_t dst) {
    return {i * dst / src, ((i + 1) * dst - 1) / src};
}
std::uint32_t overlap(std::int64_t i, std::int64_t k, std::int64_t src, std::int64_t dst) {
    return std::uint32_t(std::min((i + 1) * dst, (k + 1) * src) - std::max(i * dst, k * src));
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

AreaShrink::AreaShrink(int source_width, int source_height, Size destination)
    : AreaShrink(source_width, source_height, destination, {0, 0, destination.width, destination.height}) {}

AreaShrink::AreaShrink(int source_width, int source_height, Size destination, Rect window)
    : source_width_(source_width), source_height_(source_height), destination_(destination), window_(window) {
    const std::size_t columns = std::size_t(window.width);
    first_column_.resize(columns);
    column_count_.resize(columns);
    for (int j = window.left; j < window.left + window.width; ++j) {
        const std::int64_t start = std::int64_t(j) * source_width;
        const std::int64_t first = start / destination.width;
        const std::int64_t last = (start + source_width - 1) / destination.width;
        first_column_[std::size_t(j - window.left)] = int(first);
        column_count_[std::size_t(j - window.left)] = int(last - first + 1);
        for (std::int64_t i = first; i <= last; ++i)
            column_weight_.push_back(overlap(i, j, source_width, destination.width));
    }
    row_sums_.resize(3 * columns);
    // A lane's sum is at most 255 x the source width (the weights of a destination
    // column add up to it), below 2^21 for any width up to kMaxLaneWidth.
    constexpr int kMaxLaneWidth = ((1 << 21) - 1) / 255;
    constexpr int kMaxLaneCount = 8;
    in_lanes_ = source_width <= kMaxLaneWidth &&
                std::all_of(column_count_.begin(), column_count_.end(), [](int count) { return count <= kMaxLaneCount; });
    if (in_lanes_)
        lanes_.resize(std::size_t(source_width));
}

bool AreaShrink::reaches_window(int y) const {
    const Span span = destinations_of(y, source_height_, destination_.height);
    return span.last >= window_.top && span.first < window_.top + window_.height;
}

// A pixel's red and blue are the 16-bit halves of (pixel & 0x00FF00FF), green and alpha
// those of (pixel >> 8) & 0x00FF00FF: summing those words adds two channels at once, and
// up to kPairRun pixels fit before a half could overflow.
constexpr std::uint32_t kPairMask = 0x00FF00FFu;
constexpr int kPairRun = 0xFFFF / 0xFF;
struct PairSums {
    std::uint32_t red_blue = 0, green = 0;
};

// The shrink's inner loop, run once for nearly every source pixel. GCC's default cost
// model at -O2 would leave it scalar, so it is asked to vectorise it.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
PairSums sum_pairs(const std::uint32_t* __restrict pixels, int count) {
    std::uint32_t red_blue = 0, green_alpha = 0;
    for (int i = 0; i < count; ++i) {
        red_blue += pixels[i] & kPairMask;
        green_alpha += (pixels[i] >> 8) & kPairMask;
    }
    return {red_blue, green_alpha & 0xFFFF};
}

// A pixel's channels spread into three lanes of one word, so that one multiplication
// weighs all three: red in bits 0-20, green in 21-41, blue in 42-63.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
void spread_into_lanes(const std::uint32_t* __restrict pixels, int count, std::uint64_t* __restrict lanes) {
    for (int i = 0; i < count; ++i) {
        const std::uint64_t pixel = pixels[i];
        lanes[i] = (pixel & 0xFF) | ((pixel & 0xFF00) << 13) | ((pixel & 0xFF0000) << 26);
    }
}

// A weighted column sum is at most 255 x source width < 2^24, so 32 bits hold it; the
// destination sums over all rows need 64. Inside a destination column every source pixel
// but the first and the last is covered whole (weight dst), so those are summed plainly
// and weighed once: a long run by sum_pairs, a short one (a picture shrunk by less than
// a few times) in place, where a call would cost more than the sums.
void AreaShrink::add_row(int y, const std::uint32_t* pixels) {
    constexpr int kShortRun = 16;
    if (!reaches_window(y))
        return;
    if (in_lanes_) {
        constexpr std::uint64_t kLane = (std::uint64_t(1) << 21) - 1;
        spread_into_lanes(pixels, source_width_, lanes_.data());
        const std::uint32_t* weight = column_weight_.data();
        std::uint32_t* sums = row_sums_.data();
        for (int j = 0; j < window_.width; ++j, sums += 3) {
            const int count = column_count_[std::size_t(j)];
            const std::uint64_t* source = &lanes_[std::size_t(first_column_[std::size_t(j)])];
            std::uint64_t total = 0;
            for (int i = 0; i < count; ++i)
                total += std::uint64_t(weight[i]) * source[i];
            weight += count;
            sums[0] = std::uint32_t(total & kLane);
            sums[1] = std::uint32_t((total >> 21) & kLane);
            sums[2] = std::uint32_t(total >> 42);
        }
        add_column_sums(y);
        return;
    }
    const std::uint32_t* weight = column_weight_.data();
    std::uint32_t* sums = row_sums_.data();
    const std::uint32_t whole = std::uint32_t(destination_.width);
    for (int j = 0; j < window_.width; ++j, sums += 3) {
        const int count = column_count_[std::size_t(j)];
        const std::uint32_t* source = pixels + first_column_[std::size_t(j)];
        std::uint32_t red = 0, green = 0, blue = 0;
        auto add = [&](std::uint32_t pixel, std::uint32_t w) {
            red += w * (pixel & 0xFF);
            green += w * ((pixel >> 8) & 0xFF);
            blue += w * ((pixel >> 16) & 0xFF);
        };
        add(source[0], weight[0]);
        if (count > 1)
            add(source[count - 1], weight[count - 1]);
        if (count - 2 <= kShortRun) {
            PairSums run;
            for (int i = 1; i < count - 1; ++i) {
                run.red_blue += source[i] & kPairMask;
                run.green += (source[i] >> 8) & 0xFF;
            }
            red += whole * (run.red_blue & 0xFFFF);
            green += whole * run.green;
            blue += whole * (run.red_blue >> 16);
        } else {
            for (int from = 1; from < count - 1; from += kPairRun) {
                const PairSums run = sum_pairs(source + from, std::min(count - 1, from + kPairRun) - from);
                red += whole * (run.red_blue & 0xFFFF);
                green += whole * run.green;
                blue += whole * (run.red_blue >> 16);
            }
        }
        weight += count;
        sums[0] = red;
        sums[1] = green;
        sums[2] = blue;
    }
    add_column_sums(y);
}

void AreaShrink::add_scattered(int y, int first, int step, const std::uint32_t* pixels) {
    if (!reaches_window(y))
        return;
    std::fill(row_sums_.begin(), row_sums_.end(), 0u);
    const std::int64_t left = window_.left, right = std::int64_t(window_.left) + window_.width;
    for (std::int64_t x = first; x < source_width_; x += step) {
        const std::uint32_t pixel = pixels[x];
        const Span span = destinations_of(x, source_width_, destination_.width);
        for (std::int64_t j = std::max(span.first, left); j <= std::min(span.last, right - 1); ++j) {
            const std::uint32_t weight = overlap(x, j, source_width_, destination_.width);
            std::uint32_t* sums = &row_sums_[std::size_t(j - left) * 3];
            sums[0] += weight * (pixel & 0xFF);
            sums[1] += weight * ((pixel >> 8) & 0xFF);
            sums[2] += weight * ((pixel >> 16) & 0xFF);
        }
    }
    add_column_sums(y);
}

// Every destination row takes each of its source rows' sums here, once or twice.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-loop-vectorize", "vect-cost-model=dynamic")))
#endif
void add_weighted(std::uint64_t* __restrict sums, const std::uint32_t* __restrict row, std::size_t count,
                  std::uint32_t weight) {
    for (std::size_t i = 0; i < count; ++i)
        sums[i] += std::uint64_t(weight) * row[i];
}

void AreaShrink::add_column_sums(int y) {
    const std::size_t count = row_sums_.size();
    // Made at the first row, on the thread that adds the rows. calloc leaves a large
    // block's pages untouched until a row is added to them.
    if (!sums_.values) {
        sums_.values.reset(static_cast<std::uint64_t*>(std::calloc(count * std::size_t(window_.height), 8)));
        if (!sums_.values)
            throw std::bad_alloc();
    }
    // Destination rows from here on count from the window's top.
    Span span = destinations_of(y, source_height_, destination_.height);
    span.first = std::max<std::int64_t>(span.first, window_.top) - window_.top;
    span.last = std::min<std::int64_t>(span.last, window_.top + window_.height - 1) - window_.top;
    if (sums_.first == sums_.end)
        sums_.first = sums_.end = int(span.first);
    sums_.first = std::min(sums_.first, int(span.first));
    sums_.end = std::max(sums_.end, int(span.last) + 1);
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        const std::uint32_t weight = overlap(y, k + window_.top, source_height_, destination_.height);
        add_weighted(sums_.values.get() + std::size_t(k) * count, row_sums_.data(), count, weight);
    }
}

void AreaShrink::merge(AreaShrink&& other) {
    if (other.sums_.values)
        merged_.push_back(std::move(other.sums_));
    for (Sums& sums : other.merged_)
        merged_.push_back(std::move(sums));
    other.merged_.clear();
}

namespace {

// n / divisor rounded to the nearest (halves up), for many n and one divisor: a
// floating-point estimate of the quotient, corrected to the exact one, costs far less
// than an integer division each time. The estimate is off by at most one while n and the
// divisor are well below 2^52 (a sum is at most 255 x the divisor); beyond that the
// division is done plainly.
class RoundingDivision {
public:
    explicit RoundingDivision(std::uint64_t divisor)
        : divisor_(divisor), inverse_(1.0 / double(divisor)), estimated_(divisor < (std::uint64_t(1) << 40)) {}
    std::uint64_t operator()(std::uint64_t n) const {
        n += divisor_ / 2;
        if (!estimated_)
            return n / divisor_;
        const auto quotient = std::uint64_t(std::int64_t(double(std::int64_t(n)) * inverse_));
        const auto rest = std::int64_t(n - quotient * divisor_);
        return quotient + (rest >= std::int64_t(divisor_)) - (rest < 0);
    }

private:
    std::uint64_t divisor_;
    double inverse_;
    bool estimated_;
};

}  // namespace

std::vector<TColor> AreaShrink::result() const {
    const RoundingDivision average(std::uint64_t(source_width_) * std::uint64_t(source_height_));
    const std::size_t width = std::size_t(window_.width), count = row_sums_.size();
    std::vector<TColor> out(width * std::size_t(window_.height));
    std::vector<const Sums*> all{&sums_};
    for (const Sums& sums : merged_)
        all.push_back(&sums);
    std::vector<std::uint64_t> row(count);
    // A row that no source row was added to averages to 0.
    for (int k = 0; k < window_.height; ++k) {
        // One part's sums are used where they are; only several are added up.
        const std::uint64_t* total = nullptr;
        for (const Sums* sums : all) {
            if (k < sums->first || k >= sums->end)
                continue;
            const std::uint64_t* part = sums_of_row(*sums, k);
            if (!total) {
                total = part;
                continue;
            }
            if (total != row.data()) {
                std::copy(total, total + count, row.begin());
                total = row.data();
            }
            for (std::size_t i = 0; i < count; ++i)
                row[i] += part[i];
        }
        if (!total)
            continue;
        TColor* colours = &out[std::size_t(k) * width];
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint64_t* sums = &total[3 * x];
            colours[x] = TColor(average(sums[0])) | TColor(average(sums[1])) << 8 | TColor(average(sums[2])) << 16;
        }
    }
    return out;
}

std::vector<TColor> shrink_area_average(const Image& image, int width, int height) {
    if (width <= 0 || height <= 0 || image.empty())
        return {};
    AreaShrink shrink(image.width, image.height, {width, height});
    for (int y = 0; y < image.height; ++y)
        shrink.add_row(y, &image.pixels[std::size_t(y) * std::size_t(image.width)]);
    return shrink.result();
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
        alpha_shrink_.emplace_back(grown_.width, grown_.height, destination_, window_);
    else
        shrink_.emplace_back(grown_.width, grown_.height, destination_, window_);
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
    } else if (!alpha_shrink_.empty()) {
        for (int x = first; x < header_.width; x += step)
            columns_.push_back(x);
    }
    const bool whole = step == 1 && int(columns_.size()) == (wider ? grown_.width : header_.width);
    auto add = [&](int k) {
        if (!alpha_shrink_.empty())
            alpha_shrink_.front().add(k, columns_, row);
        else if (!wider)
            step == 1 ? shrink_.front().add_row(k, row) : shrink_.front().add_scattered(k, first, step, row);
        else if (whole)
            shrink_.front().add_row(k, row);
        else
            for (const int x : columns_)
                shrink_.front().add_scattered(k, x, grown_.width, row);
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
    if (!shrink_.empty())
        shrink_.front().merge(std::move(other.shrink_.front()));
    if (!alpha_shrink_.empty())
        alpha_shrink_.front().merge(other.alpha_shrink_.front());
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
    else if (!alpha_shrink_.empty())
        pixels = alpha_shrink_.front().result();
    else
        pixels = shrink_.front().result();
    painted.pixels = oriented(std::move(pixels), window_.width, window_.height, orientation_);
    painted.size = {shown_.width, shown_.height};
    painted.left = shown_.left;
    painted.top = shown_.top;
    return painted;
}

}  // namespace velmora
