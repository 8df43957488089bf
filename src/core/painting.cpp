#include "core/painting.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

namespace velmora {
namespace {

constexpr TColor kColorBits = 0x00FFFFFFu;
constexpr std::uint32_t kOpaqueBackground = kWindowBackground | 0xFF000000u;

// Premultiplies (truncating) and composes source-over onto the background. The
// background's share, background x (255 - alpha) / 255, is rounded to the nearest integer,
// so an opaque pixel keeps its colour and a transparent one gives the background exactly.
TColor blend_over_background(std::uint32_t pixel) {
    const std::uint32_t alpha = pixel >> 24;
    TColor result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = (pixel >> shift) & 0xFF;
        const std::uint32_t back = (kWindowBackground >> shift) & 0xFF;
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
    : source_width_(source_width), source_height_(source_height), destination_(destination) {
    const std::size_t columns = std::size_t(destination.width);
    first_column_.resize(columns);
    column_count_.resize(columns);
    for (int j = 0; j < destination.width; ++j) {
        const std::int64_t start = std::int64_t(j) * source_width;
        const std::int64_t first = start / destination.width;
        const std::int64_t last = (start + source_width - 1) / destination.width;
        first_column_[std::size_t(j)] = int(first);
        column_count_[std::size_t(j)] = int(last - first + 1);
        for (std::int64_t i = first; i <= last; ++i)
            column_weight_.push_back(overlap(i, j, source_width, destination.width));
    }
    row_sums_.resize(3 * columns);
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

// A weighted column sum is at most 255 x source width < 2^24, so 32 bits hold it; the
// destination sums over all rows need 64. Inside a destination column every source pixel
// but the first and the last is covered whole (weight dst), so those are summed plainly
// and weighed once: a long run by sum_pairs, a short one (a picture shrunk by less than
// a few times) in place, where a call would cost more than the sums.
void AreaShrink::add_row(int y, const std::uint32_t* pixels) {
    constexpr int kShortRun = 16;
    const std::uint32_t* weight = column_weight_.data();
    std::uint32_t* sums = row_sums_.data();
    const std::uint32_t whole = std::uint32_t(destination_.width);
    for (int j = 0; j < destination_.width; ++j, sums += 3) {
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
    std::fill(row_sums_.begin(), row_sums_.end(), 0u);
    for (std::int64_t x = first; x < source_width_; x += step) {
        const std::uint32_t pixel = pixels[x];
        const Span span = destinations_of(x, source_width_, destination_.width);
        for (std::int64_t j = span.first; j <= span.last; ++j) {
            const std::uint32_t weight = overlap(x, j, source_width_, destination_.width);
            std::uint32_t* sums = &row_sums_[std::size_t(j) * 3];
            sums[0] += weight * (pixel & 0xFF);
            sums[1] += weight * ((pixel >> 8) & 0xFF);
            sums[2] += weight * ((pixel >> 16) & 0xFF);
        }
    }
    add_column_sums(y);
}

void AreaShrink::add_column_sums(int y) {
    const std::size_t count = row_sums_.size();
    // Made at the first row, on the thread that adds the rows. calloc leaves a large
    // block's pages untouched until a row is added to them.
    if (!sums_.values) {
        sums_.values.reset(static_cast<std::uint64_t*>(std::calloc(count * std::size_t(destination_.height), 8)));
        if (!sums_.values)
            throw std::bad_alloc();
    }
    const Span span = destinations_of(y, source_height_, destination_.height);
    if (sums_.first == sums_.end)
        sums_.first = sums_.end = int(span.first);
    sums_.first = std::min(sums_.first, int(span.first));
    sums_.end = std::max(sums_.end, int(span.last) + 1);
    for (std::int64_t k = span.first; k <= span.last; ++k) {
        const std::uint64_t weight = overlap(y, k, source_height_, destination_.height);
        std::uint64_t* sums = sums_.values.get() + std::size_t(k) * count;
        for (std::size_t i = 0; i < count; ++i)
            sums[i] += weight * row_sums_[i];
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
    const std::size_t width = std::size_t(destination_.width), count = row_sums_.size();
    std::vector<TColor> out(width * std::size_t(destination_.height));
    std::vector<const Sums*> all{&sums_};
    for (const Sums& sums : merged_)
        all.push_back(&sums);
    std::vector<std::uint64_t> row(count);
    // A row that no source row was added to averages to 0.
    for (int k = 0; k < destination_.height; ++k) {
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

ImagePainter::ImagePainter(const ImageHeader& header, bool draws_with_mask)
    : header_(header),
      draws_with_mask_(draws_with_mask),
      destination_(destination_size(header.width, header.height)),
      same_size_(destination_ == Size{header.width, header.height}) {
    if (destination_.width <= 0 || destination_.height <= 0)
        return;
    const std::size_t count = std::size_t(destination_.width) * std::size_t(destination_.height);
    if (same_size_)
        opaque_.assign(count, 0);
    else
        shrink_.emplace_back(header.width, header.height, destination_);
    if (header.has_alpha) {
        blended_.assign(count, 0);
        for (int x = 0; x < destination_.width; ++x)
            source_column_.push_back(int(std::int64_t(x) * header.width / destination_.width));
    }
}

// Every pixel that the mask marks transparent becomes the background, opaque, before any
// scaling: at its own size it leaves the background as it was, and a shrink averages it
// in as background.
const std::uint32_t* ImagePainter::masked(const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (!mask || !draws_with_mask_)
        return pixels;
    scratch_.resize(std::size_t(header_.width));
    for (std::size_t x = 0; x < scratch_.size(); ++x)
        scratch_[x] = mask[x] ? kOpaqueBackground : pixels[x];
    return scratch_.data();
}

// The blend stretches without averaging: each destination pixel takes the source pixel
// at dst x src / dst size, so rows and columns are dropped or repeated. Source row y feeds
// the destination rows whose source row it is.
void ImagePainter::blend_row(int y, const std::uint32_t* pixels, int first, int step) {
    const std::int64_t height = header_.height, rows = destination_.height;
    for (std::int64_t k = (std::int64_t(y) * rows + height - 1) / height; k < rows && k * height / rows == y; ++k) {
        TColor* out = &blended_[std::size_t(k) * std::size_t(destination_.width)];
        for (int x = 0; x < destination_.width; ++x) {
            const int source = source_column_[std::size_t(x)];
            if (source >= first && (source - first) % step == 0)
                out[x] = blend_over_background(pixels[source]);
        }
    }
}

void ImagePainter::row(int y, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (destination_.width <= 0 || destination_.height <= 0)
        return;
    if (header_.has_alpha) {
        for (int x = 0; x < header_.width; ++x)
            rule_.see(pixels[x] >> 24);
    }
    const std::uint32_t* drawn = masked(pixels, mask);
    if (header_.has_alpha)
        blend_row(y, drawn, 0, 1);
    if (same_size_) {
        TColor* out = &opaque_[std::size_t(y) * std::size_t(header_.width)];
        for (int x = 0; x < header_.width; ++x)
            out[x] = drawn[x] & kColorBits;
    } else {
        shrink_.front().add_row(y, drawn);
    }
}

void ImagePainter::scattered(int y, int first, int step, const std::uint32_t* pixels, const std::uint8_t* mask) {
    if (destination_.width <= 0 || destination_.height <= 0)
        return;
    if (header_.has_alpha) {
        for (int x = first; x < header_.width; x += step)
            rule_.see(pixels[x] >> 24);
    }
    const std::uint32_t* drawn = masked(pixels, mask);
    if (header_.has_alpha)
        blend_row(y, drawn, first, step);
    if (same_size_) {
        TColor* out = &opaque_[std::size_t(y) * std::size_t(header_.width)];
        for (int x = first; x < header_.width; x += step)
            out[x] = drawn[x] & kColorBits;
    } else {
        shrink_.front().add_scattered(y, first, step, drawn);
    }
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
}

PaintedImage ImagePainter::finish() {
    PaintedImage painted;
    if (destination_.width <= 0 || destination_.height <= 0)
        return painted;
    painted.size = destination_;
    if (header_.has_alpha && rule_.blends())
        painted.pixels = std::move(blended_);
    else if (same_size_)
        painted.pixels = std::move(opaque_);
    else
        painted.pixels = shrink_.front().result();
    return painted;
}

}  // namespace velmora
