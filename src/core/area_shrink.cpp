#include "core/area_shrink.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "core/area_weights.h"

namespace velmora {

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

}  // namespace velmora
