/*
 * Shrinks an image with alpha by averaging areas, for one window of the destination. add() spreads
 * a source row over the destination pixels it overlaps, merge() joins the sums of another
 * instance, and result() divides only at the end. Since everything before that is integer
 * addition, rows may come in any order or be split between instances, as long as each is added
 * once.
 */
#include "core/alpha_shrink.h"

#include <algorithm>

#include "core/area_weights.h"

namespace velmora {
namespace {

// Rounds halves up: 6 / 4 gives (6 + 2) / 4 = 2. The divisor must not be 0.
std::uint64_t rounded_quotient(std::uint64_t n, std::uint64_t divisor) { return (n + divisor / 2) / divisor; }

}  // namespace

AlphaAreaShrink::AlphaAreaShrink(int source_width, int source_height, Size destination, Rect window)
    : source_width_(source_width),
      source_height_(source_height),
      destination_(destination),
      window_(window),
      row_sums_(4 * std::size_t(window.width)),
      sums_(4 * std::size_t(window.width) * std::size_t(window.height)) {}

void AlphaAreaShrink::add(int y, const std::vector<int>& columns, const std::uint32_t* pixels) {
    const Span rows = destinations_of(y, source_height_, destination_.height);
    const std::int64_t top = std::max<std::int64_t>(rows.first, window_.top);
    const std::int64_t bottom = std::min<std::int64_t>(rows.last, window_.top + window_.height - 1);
    // The row touches nothing in the window, so the work across the columns is saved.
    if (top > bottom)
        return;
    std::fill(row_sums_.begin(), row_sums_.end(), 0);
    const std::int64_t left = window_.left, right = std::int64_t(window_.left) + window_.width - 1;
    for (const int x : columns) {
        const std::uint32_t pixel = pixels[x];
        const std::uint64_t alpha = pixel >> 24;
        // Adds nothing to the sums, yet still lowers the resulting alpha, because result() divides
        // by the whole area.
        if (alpha == 0)
            continue;
        const Span covered = destinations_of(x, source_width_, destination_.width);
        for (std::int64_t j = std::max(covered.first, left); j <= std::min(covered.last, right); ++j) {
            const std::uint64_t weight = std::uint64_t(overlap(x, j, source_width_, destination_.width)) * alpha;
            std::uint64_t* sums = &row_sums_[std::size_t(j - left) * 4];
            sums[0] += weight;
            sums[1] += weight * (pixel & 0xFF);
            sums[2] += weight * ((pixel >> 8) & 0xFF);
            sums[3] += weight * ((pixel >> 16) & 0xFF);
        }
    }
    // The sums across are computed once and reused for each destination row this source row
    // overlaps, scaled by the overlap in height.
    for (std::int64_t k = top; k <= bottom; ++k) {
        const std::uint64_t weight = std::uint64_t(overlap(y, k, source_height_, destination_.height));
        std::uint64_t* sums = &sums_[std::size_t(k - window_.top) * row_sums_.size()];
        for (std::size_t i = 0; i < row_sums_.size(); ++i)
            sums[i] += weight * row_sums_[i];
    }
}

// Both instances must have the same source, destination and window; the sizes are not checked.
void AlphaAreaShrink::merge(const AlphaAreaShrink& other) {
    for (std::size_t i = 0; i < sums_.size(); ++i)
        sums_[i] += other.sums_[i];
}

// A destination pixel's weights add up to the source's width x height; alpha is its
// weighted sum over that, each colour its alpha-weighted sum over the alpha's.
std::vector<std::uint32_t> AlphaAreaShrink::result() const {
    const std::uint64_t area = std::uint64_t(source_width_) * std::uint64_t(source_height_);
    std::vector<std::uint32_t> out(std::size_t(window_.width) * std::size_t(window_.height));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint64_t* sums = &sums_[4 * i];
        const std::uint64_t alpha = rounded_quotient(sums[0], area);
        // Leaves the pixel at 0 and keeps the divisions below from dividing by zero.
        if (alpha == 0 || sums[0] == 0)
            continue;
        // One opaque pixel among three transparent ones, shrunk from 2 x 2 to 1 x 1, has an alpha
        // sum of 255: alpha becomes (255 + 2) / 4 = 64, while its colour stays unchanged.
        out[i] = std::uint32_t(rounded_quotient(sums[1], sums[0])) | std::uint32_t(rounded_quotient(sums[2], sums[0])) << 8 |
                 std::uint32_t(rounded_quotient(sums[3], sums[0])) << 16 | std::uint32_t(alpha) << 24;
    }
    return out;
}

}  // namespace velmora
